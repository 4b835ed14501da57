/*
 * Turns a list entry into an absolute normal host path, skipping rebuilding when it is already
 * normal. It then classifies the entry by an fstatat of its last element inside a kept handle to
 * its folder. The handle is reused while entries stay in one folder, and Forget drops it. A File
 * result points at the kept handle, so the caller must open the file before calling Look or Forget
 * again.
 */
#include "cli/listed_entry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace zurn {
namespace {

// True when `path` is absolute and already in normal form, as the paths of a
// list made by a walk are: no need to build it anew.
bool IsNormalAbsolute(const std::string& path) {
  // For example, "/a/b" passes, while "/a//b", "/a/./b", "/a/../b" and "/a/" fail. Each pass of
  // the loop checks the element after one slash, up to the next slash or the end.
  if (path.empty() || path.front() != '/') return false;
  if (path.size() == 1) return true;
  if (path.back() == '/') return false;
  for (size_t slash = 0; slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const size_t next = path.find('/', slash + 1);
    const std::string_view element(path.data() + slash + 1,
                                   (next == std::string::npos ? path.size() : next) - slash - 1);
    if (element.empty() || element == "." || element == "..") return false;
  }
  return true;
}

}  // namespace

std::string NormalHostPath(const std::string& entry, const std::string& workingFolder) {
  if (IsNormalAbsolute(entry)) return entry;
  fs::path path(entry);
  if (path.is_relative()) path = fs::path(workingFolder) / path;
  // For example, "x/../y" with working folder "/home/u" becomes "/home/u/y". A trailing slash left
  // by lexically_normal is dropped, except that "/" stays as it is.
  std::string host = path.lexically_normal().string();
  if (host.size() > 1 && host.ends_with('/')) host.pop_back();
  return host;
}

std::string ListedEntryLook::HostPathOf(const std::string& entry) {
  // The working folder is asked for only when a relative entry comes, so a list of absolute paths
  // never asks for it.
  if (!entry.starts_with('/') && workingFolder_.empty()) {
    std::error_code ec;
    workingFolder_ = fs::current_path(ec).string();
  }
  return NormalHostPath(entry, workingFolder_);
}

void ListedEntryLook::Forget() {
  folder_ = DirectoryHandle();
  folderTried_ = false;
}

ListedEntry ListedEntryLook::Look(const std::string& entry) {
  ListedEntry e;
  e.hostPath = HostPathOf(entry);
  const size_t slash = e.hostPath.find_last_of('/');
  // "name/" must be a folder, which the look at `name` alone would not ask.
  if (entry.ends_with('/') || slash == std::string::npos || slash + 1 == e.hostPath.size()) {
    e.kind = ListedEntry::Kind::ByPath;
    return e;
  }
  e.name = e.hostPath.substr(slash + 1);
  e.folderPath = slash == 0 ? "/" : e.hostPath.substr(0, slash);
  // The folder is reopened only when it differs from the last one. A failed open is remembered
  // too, so the entries that follow in the same folder all go ByPath without a retry.
  if (!folderTried_ || e.folderPath != folderPath_) {
    folder_ = DirectoryHandle::OpenPath(e.folderPath);
    folderPath_ = e.folderPath;
    folderTried_ = true;
  }
  if (!folder_.IsOpen()) {
    e.kind = ListedEntry::Kind::ByPath;  // the path says why
    return e;
  }
  struct stat st {};
  // Because links are not followed, a link shows up as S_ISLNK and takes the path way. Any fstatat
  // failure, not only a missing name, counts as Missing.
  if (::fstatat(folder_.fd(), e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    e.kind = ListedEntry::Kind::Missing;
  } else if (S_ISLNK(st.st_mode)) {
    e.kind = ListedEntry::Kind::ByPath;
  } else if (S_ISDIR(st.st_mode)) {
    e.kind = ListedEntry::Kind::Directory;
  } else if (!S_ISREG(st.st_mode)) {
    e.kind = ListedEntry::Kind::NotRegular;
  } else {
    e.kind = ListedEntry::Kind::File;
    // Points at the member handle, so it stays valid only until the next Look or Forget.
    e.folder = &folder_;
  }
  return e;
}

}  // namespace zurn
