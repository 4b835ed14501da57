// Opening and deleting files the DOS way: "deny all" sharing through an
// exclusive flock, and the read-only attribute honoured even for root.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/kernel_filesystems.h"

namespace zurn {

std::unique_ptr<PosixFile> DosServices::OpenDenyAll(const std::string& dosPath, OpenAccess access) const {
  auto resolved = Resolve(dosPath, false);
  if (!resolved) return nullptr;
  struct stat st {};
  if (::stat(resolved->host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  bool readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (access == OpenAccess::ReadWrite && readOnly) return nullptr;
  // O_NONBLOCK: should the entry have been swapped for a FIFO since the stat,
  // the open must not wait for a writer; the fstat below then refuses it.
  int flags = (access == OpenAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  auto file = std::make_unique<PosixFile>(::open(resolved->host.c_str(), flags));
  if (!file->IsOpen()) return nullptr;
  if (::fstat(file->fd(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  if (OnKernelFilesystem(file->fd())) return nullptr;
  int fdFlags = ::fcntl(file->fd(), F_GETFL);
  if (fdFlags >= 0) ::fcntl(file->fd(), F_SETFL, fdFlags & ~O_NONBLOCK);
  if (::flock(file->fd(), LOCK_EX | LOCK_NB) != 0) return nullptr;
  return file;
}

bool DosServices::Delete(const std::string& dosPath) const {
  auto resolved = Resolve(dosPath, false);
  if (!resolved) return false;
  struct stat st {};
  if (::lstat(resolved->host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // DOS refused to delete a read-only file.
  if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::unlink(resolved->host.c_str()) == 0;
}

}  // namespace zurn
