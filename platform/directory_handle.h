#pragma once
// A held directory, and names opened relative to it without following links.
//
// The walk and the cure work on these handles instead of path text: a folder
// is opened relative to its parent's handle, a file relative to its folder's
// handle, both with O_NOFOLLOW, and what was opened must be what the listing
// saw (or, where the listing cannot know it, what the name holds right after
// the open). A cure reopens the file it checked and must find that very file.
// A name that another user swaps for a link (or, before a cure, for another
// file) while we work can then make us skip the entry, never make us read or
// write outside the tree.

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix_file.h"

namespace zurn {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of an open descriptor; nullopt when fstat fails.
std::optional<FileIdentity> IdentityOf(int fd);

enum class EntryKind { File, Directory, Link, Other };

struct DirectoryEntry {
  std::string name;  // as it is on disk
  EntryKind kind = EntryKind::Other;
  FileIdentity identity;  // the folder's device and the listed inode number
};

// Why an entry met by the walk could not be checked.
enum class OpenFailure {
  None,
  Vanished,          // gone since it was listed
  PermissionDenied,
  Locked,            // another process holds the file
  Changed,           // replaced (by a link or another file) since it was listed or checked
  NotRegular,        // a link, FIFO, socket or device
  KernelFilesystem,  // /proc, /sys and the like hold no documents
  ReadOnly,          // read-only attribute: never opened for writing
  Other,
};

// The text the run prints after "not checked: ".
const char* FailureText(OpenFailure failure);

enum class FileAccess { Read, ReadWrite };

class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  ~DirectoryHandle();
  DirectoryHandle(DirectoryHandle&& other) noexcept;
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  // A folder named by the user (a typed target, a backup folder): links in the
  // path are followed, as the user wrote them.
  static DirectoryHandle OpenPath(const std::string& hostPath, OpenFailure* why = nullptr);

  // The same folder on a descriptor of its own, so that it stays open after
  // this handle is closed (for checks that finish after the walk moved on).
  DirectoryHandle Duplicate() const;

  // A subfolder by its name, without following a link; when `expected` is
  // given, the folder opened must be that one.
  DirectoryHandle OpenChild(const std::string& name, const FileIdentity* expected,
                            OpenFailure* why = nullptr) const;

  // A subfolder by a name that may be a symbolic link, followed (the user
  // asked for links to be followed). The caller guards against loops.
  DirectoryHandle OpenChildFollowingLinks(const std::string& name, OpenFailure* why = nullptr) const;

  // A regular file by its name, without following a link, locked without
  // waiting: Read takes a shared flock (other readers may hold the file, a
  // writer may not), ReadWrite an exclusive one (no other holder at all). When `expected` is
  // given, the file opened must be that one. ReadWrite refuses a file with the
  // read-only attribute, even for root. `opened`, when given, receives the
  // status of the file opened (saving the caller a second look).
  std::unique_ptr<PosixFile> OpenFile(const std::string& name, FileAccess access, const FileIdentity* expected,
                                      OpenFailure* why = nullptr, struct stat* opened = nullptr) const;

  // The entries in byte order of their names, "." and ".." left out. Folders
  // on kernel pseudo-filesystems list as empty. nullopt when it cannot be read.
  std::optional<std::vector<DirectoryEntry>> List(OpenFailure* why = nullptr) const;

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const FileIdentity& identity() const { return identity_; }
  // Checked once when the folder is opened, not for every file in it.
  bool onKernelFilesystem() const { return onKernelFilesystem_; }

 private:
  explicit DirectoryHandle(int fd);
  void Close();

  int fd_ = -1;
  FileIdentity identity_;
  bool onKernelFilesystem_ = false;
};

}  // namespace zurn
