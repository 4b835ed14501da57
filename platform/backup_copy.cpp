/*
 * Copies a document into a backup tree before it is changed. MakeFolders creates the root. Each
 * folder below the root is made and then entered by descriptor without following links. The copy
 * is created exclusively under the first free name: the bare name first, then ".1" to ".999".
 * CopyBytes streams the source and syncs it; a partial copy is unlinked, and a finished one also
 * syncs its folder.
 */
#include "platform/backup_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zurn {
namespace {

constexpr int kMaxCopyNumber = 999;
constexpr size_t kCopyBlock = 1 << 20;

bool CopyBytes(PosixFile& source, int target) {
  const int64_t size = source.Size();
  if (size < 0) return false;
  std::vector<uint8_t> block(kCopyBlock);
  // Each pass seeks to `at` and advances by what was read. A zero or failed read before `size`
  // ends the copy as a failure, as when the file shrinks meanwhile.
  for (uint64_t at = 0; at < static_cast<uint64_t>(size);) {
    if (!source.Seek(at)) return false;
    const int64_t n = source.Read(block.data(), block.size());
    if (n <= 0) return false;
    for (int64_t done = 0; done < n;) {
      const ssize_t w = ::write(target, block.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
    at += static_cast<uint64_t>(n);
  }
  return ::fsync(target) == 0;
}

}  // namespace

bool MakeFolders(const std::string& path) {
  // Searching from index 1 skips the leading slash: "/a/b" makes "/a" then "/a/b", and an existing
  // folder counts as success.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool CopyToBackup(const std::string& backupRoot, const std::vector<std::string>& folders, const std::string& name,
                  PosixFile& source, std::string& copyPath, std::string& error) {
  if (backupRoot.empty() || backupRoot.front() != '/' || !MakeFolders(backupRoot)) {
    error = "can not create the backup folder " + backupRoot;
    return false;
  }
  DirectoryHandle folder = DirectoryHandle::OpenPath(backupRoot);
  std::string path = backupRoot;
  for (const std::string& part : folders) {
    // After a folder fails to be made or entered, `folder` stays closed and later parts only
    // lengthen `path` for the error text.
    if (folder.IsOpen() && ::mkdirat(folder.fd(), part.c_str(), 0700) != 0 && errno != EEXIST) folder = {};
    if (folder.IsOpen()) folder = folder.OpenChild(part, nullptr);
    path += "/" + part;
  }
  if (!folder.IsOpen()) {
    error = "can not enter the backup folder " + path + " (links are not followed)";
    return false;
  }
  for (int number = 0; number <= kMaxCopyNumber; ++number) {
    const std::string copyName = number == 0 ? name : name + "." + std::to_string(number);
    const int fd =
        ::openat(folder.fd(), copyName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // With "name" and "name.1" present, this skips both and "name.2" is created; any error other
    // than EEXIST stops the search.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    const bool copied = CopyBytes(source, fd);
    ::close(fd);
    if (!copied) {
      ::unlinkat(folder.fd(), copyName.c_str(), 0);
      error = "can not write the backup copy " + path + "/" + copyName;
      return false;
    }
    ::fsync(folder.fd());
    copyPath = path + "/" + copyName;
    return true;
  }
  error = "can not create a backup copy in " + path;
  return false;
}

}  // namespace zurn
