#include "platform/directory_handle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/kernel_filesystems.h"

namespace zurn {
namespace {

OpenFailure FailureOfErrno(int error, bool expectedGiven) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return expectedGiven ? OpenFailure::Changed : OpenFailure::Vanished;
    case EACCES:
    case EPERM:
      return OpenFailure::PermissionDenied;
    case ELOOP:  // O_NOFOLLOW met a link
      return expectedGiven ? OpenFailure::Changed : OpenFailure::NotRegular;
    default:
      return OpenFailure::Other;
  }
}

void Set(OpenFailure* why, OpenFailure value) {
  if (why != nullptr) *why = value;
}

bool ReadOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// True when `opened`, just opened by `name` in the folder `folderFd`, is the
// entry the listing saw. The listing knows an entry by its inode number on
// the folder's device; across a mount point, or on a layered file system, the
// opened object may carry another device or number, and then the name is
// looked at again: it must still hold exactly what was opened.
bool IsListedEntry(int folderFd, const std::string& name, const FileIdentity& opened, const FileIdentity& expected) {
  if (opened == expected) return true;
  struct stat now {};
  return ::fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         FileIdentity{now.st_dev, now.st_ino} == opened;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

const char* FailureText(OpenFailure failure) {
  switch (failure) {
    case OpenFailure::None: return "no failure";
    case OpenFailure::Vanished: return "no longer exists";
    case OpenFailure::PermissionDenied: return "permission denied";
    case OpenFailure::Locked: return "locked by another process";
    case OpenFailure::Changed: return "changed while being scanned";
    case OpenFailure::NotRegular: return "not a regular file or folder (links are not followed)";
    case OpenFailure::KernelFilesystem: return "kernel file system";
    case OpenFailure::ReadOnly: return "read-only";
    case OpenFailure::Other: return "can not be opened";
  }
  return "can not be opened";
}

DirectoryHandle::DirectoryHandle(int fd) : fd_(fd) {
  if (fd_ < 0) return;
  if (auto id = IdentityOf(fd_)) identity_ = *id;
  onKernelFilesystem_ = OnKernelFilesystem(fd_);
}

DirectoryHandle::~DirectoryHandle() { Close(); }

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : fd_(other.fd_), identity_(other.identity_), onKernelFilesystem_(other.onKernelFilesystem_) {
  other.fd_ = -1;
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    identity_ = other.identity_;
    onKernelFilesystem_ = other.onKernelFilesystem_;
    other.fd_ = -1;
  }
  return *this;
}

void DirectoryHandle::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

DirectoryHandle DirectoryHandle::OpenPath(const std::string& hostPath, OpenFailure* why) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Set(why, fd < 0 ? FailureOfErrno(errno, false) : OpenFailure::None);
  return DirectoryHandle(fd);
}

DirectoryHandle DirectoryHandle::Duplicate() const {
  DirectoryHandle copy;
  if (fd_ < 0) return copy;
  copy.fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy.fd_ >= 0) {
    copy.identity_ = identity_;
    copy.onKernelFilesystem_ = onKernelFilesystem_;
  }
  return copy;
}

DirectoryHandle DirectoryHandle::OpenChild(const std::string& name, const FileIdentity* expected,
                                           OpenFailure* why) const {
  if (fd_ < 0) {
    Set(why, OpenFailure::Other);
    return DirectoryHandle();
  }
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Set(why, FailureOfErrno(errno, expected != nullptr));
    return DirectoryHandle();
  }
  DirectoryHandle child(fd);
  if (expected != nullptr && !IsListedEntry(fd_, name, child.identity_, *expected)) {
    Set(why, OpenFailure::Changed);
    return DirectoryHandle();
  }
  Set(why, OpenFailure::None);
  return child;
}

std::unique_ptr<PosixFile> DirectoryHandle::OpenFile(const std::string& name, FileAccess access,
                                                     const FileIdentity* expected, OpenFailure* why,
                                                     struct stat* opened) const {
  if (fd_ < 0) {
    Set(why, OpenFailure::Other);
    return nullptr;
  }
  if (onKernelFilesystem_) {
    Set(why, OpenFailure::KernelFilesystem);
    return nullptr;
  }
  // O_NONBLOCK: should the name have become a FIFO, the open must not wait for
  // a writer; the fstat below then refuses it.
  const int flags = (access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK |
                    O_NOCTTY | O_CLOEXEC;
  auto file = std::make_unique<PosixFile>(::openat(fd_, name.c_str(), flags));
  if (!file->IsOpen()) {
    Set(why, FailureOfErrno(errno, expected != nullptr));
    return nullptr;
  }
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) {
    Set(why, OpenFailure::Other);
    return nullptr;
  }
  if (expected != nullptr && !IsListedEntry(fd_, name, FileIdentity{st.st_dev, st.st_ino}, *expected)) {
    Set(why, OpenFailure::Changed);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    Set(why, OpenFailure::NotRegular);
    return nullptr;
  }
  // DOS never let anyone write a read-only file, root included.
  if (access == FileAccess::ReadWrite && ReadOnlyMode(st.st_mode)) {
    Set(why, OpenFailure::ReadOnly);
    return nullptr;
  }
  // Only a file mounted over a name of this folder can lie on another file
  // system than the folder; the folder itself was looked at once.
  if (st.st_dev != identity_.device && OnKernelFilesystem(file->fd())) {
    Set(why, OpenFailure::KernelFilesystem);
    return nullptr;
  }
  // O_NONBLOCK stays set: a regular file (the only kind let through above)
  // reads and writes the same with it, and clearing it costs a system call.
  file->AssumeSize(st.st_size);
  if (::flock(file->fd(), LOCK_EX | LOCK_NB) != 0) {
    Set(why, errno == EWOULDBLOCK ? OpenFailure::Locked : OpenFailure::Other);
    return nullptr;
  }
  Set(why, OpenFailure::None);
  if (opened != nullptr) *opened = st;
  return file;
}

std::optional<std::vector<DirectoryEntry>> DirectoryHandle::List(OpenFailure* why) const {
  std::vector<DirectoryEntry> entries;
  if (fd_ < 0) {
    Set(why, OpenFailure::Other);
    return std::nullopt;
  }
  if (onKernelFilesystem_) {
    Set(why, OpenFailure::None);
    return entries;
  }
  // A descriptor of its own: readdir moves it, and the handle stays usable.
  const int listFd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
  if (dir == nullptr) {
    Set(why, FailureOfErrno(errno, false));
    if (listFd >= 0) ::close(listFd);
    return std::nullopt;
  }
  // The kind comes from the listing itself where the file system gives it, and
  // the identity from the entry's inode number on this folder's device: no
  // stat of every entry. Only where no kind is given is the entry looked at.
  while (dirent* raw = ::readdir(dir)) {
    const char* name = raw->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    DirectoryEntry entry;
    unsigned char type = raw->d_type;
    entry.identity = {identity_.device, raw->d_ino};
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
      type = IFTODT(st.st_mode);
      entry.identity = {st.st_dev, st.st_ino};
    }
    entry.name = name;
    entry.kind = type == DT_REG ? EntryKind::File
                 : type == DT_DIR ? EntryKind::Directory
                 : type == DT_LNK ? EntryKind::Link
                                  : EntryKind::Other;
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  Set(why, OpenFailure::None);
  return entries;
}

}  // namespace zurn
