#pragma once
// What one entry of a --files-from list names, found with as few system calls
// as a walked file costs. Its folder is opened by path once and kept for the
// entries after it in that folder (a list made by a walk holds folder after
// folder); the name is looked at in it without following a link, and a
// regular file is then opened relative to that handle, as the walk opens its
// files. The look comes before any open, so that a device or FIFO named in a
// list is never opened.

#include <string>

#include "platform/directory_handle.h"

namespace zurn {

struct ListedEntry {
  enum class Kind {
    File,        // a regular file: `name` in `folder`
    Directory,   // a folder: a file list names files
    NotRegular,  // a device, FIFO or socket
    Missing,     // nothing by that name
    // A link, or an entry whose folder cannot be opened or that names no
    // folder entry ("/", a trailing '/'): to be looked at by its path.
    ByPath,
  };
  Kind kind = Kind::Missing;
  std::string hostPath;                     // absolute and normalised, as results name it
  std::string name;                         // the name in its folder
  std::string folderPath;                   // the folder's host path
  const DirectoryHandle* folder = nullptr;  // open for File, valid until the next Look
};

class ListedEntryLook {
 public:
  ListedEntry Look(const std::string& entry);
  // The folder kept is closed: the next entry opens its folder by path again
  // (at a batch's end, or while the list waits for its producer, so that a
  // folder renamed or replaced meanwhile is not looked into).
  void Forget();

 private:
  std::string HostPathOf(const std::string& entry);

  std::string workingFolder_;  // asked when the first relative entry comes
  std::string folderPath_;     // the folder last opened (or tried)
  DirectoryHandle folder_;
  bool folderTried_ = false;
};

// `entry` as an absolute host path in normal form (no "." or ".." element, no
// "//", no trailing '/'); a relative one is taken from `workingFolder`.
std::string NormalHostPath(const std::string& entry, const std::string& workingFolder);

}  // namespace zurn
