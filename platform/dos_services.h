#pragma once
// DOS-style drive, directory and file services over POSIX, so that the scan
// control keeps its own algorithms (drive letters, backslashes, 8.3 masks,
// per-drive current directories, find first/next, sharing modes).
//
// - Drives come from a drive map: letter -> host folder. By default C: is the
//   host root "/" and the only drive; tests map C: and D: to temporary folders.
// - Each drive keeps its own current directory; a drive whose folder holds the
//   process's working directory starts there (C: = "/" always does), any other
//   drive at its root.
// - A DOS path component is resolved exactly as written; only when no such
//   name exists, and only for paths from the DOS side (typed into the desktop
//   program, read from its settings), case-insensitively (ASCII letters). The
//   terminal front end turns that fallback off: its paths are host paths.
// - Both '\' and '/' separate components; "." and ".." are applied to the
//   path's text, and ".." at a drive's root stays at the root.
// - Find first/next returns names in byte order, regular files and directories
//   only; links, FIFOs, sockets and devices are never returned. Neither is a
//   name that no DOS path can address (one holding a backslash, or a colon as
//   its second character, which would read as a drive): opening it by its name
//   would reach another file. Directory searches below a drive's root also
//   return "." and "..", as DOS did.
// - Hidden = name begins with '.'; read-only = no write permission bit for anyone.
//   A read-only file is never opened for writing, not even by root.
// - "Deny all" opens take an exclusive flock without waiting: a file locked by
//   another process fails to open, as a DOS sharing violation did.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix_file.h"

namespace zurn {

// DOS attribute bits.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// The find record of find first/next: the entry found, plus the enumeration.
struct FindRecord {
  std::string name;  // the name as it really is on disk (case kept)
  uint8_t attribute = 0;
  uint64_t size = 0;
  // Enumeration state kept between FindFirst and FindNext.
  std::vector<std::string> pending;
  size_t next = 0;
  std::string hostDirectory;
  std::string mask;
  uint8_t searchAttributes = 0;
};

enum class OpenAccess { ReadOnly, ReadWrite };

class DosServices {
 public:
  // drives: letter ('A'..'Z', upper case) -> host folder. startDrive: the letter
  // current at start-up.
  DosServices(std::map<char, std::string> drives, char startDrive);
  // The default map: C: = "/", current directory = the process's working directory.
  static DosServices HostDefault();

  // Drives, 0 = A as DOS numbers them.
  int CurrentDrive() const;
  bool SelectDrive(int drive);  // false when the drive is not mapped
  std::vector<char> Drives() const;

  // The current directory of a drive without drive letter and leading backslash
  // ("HOME\ANNA"; empty for the root). drive 0 = A.
  std::optional<std::string> CurrentDirectory(int drive) const;
  // Changes the current directory of the drive the path names (or the current
  // drive), as DOS did: the current drive itself does not change.
  bool ChangeDirectory(const std::string& dosPath);
  // "C:\HOME\ANNA\DOCS" for a relative or absolute DOS path; nullopt when the
  // drive is not mapped. The case of the result follows the input.
  std::optional<std::string> FullPath(const std::string& dosPath) const;

  // Host path of a DOS path (relative to the current drive/directory), resolving
  // each component exactly first, then (when the fallback is on)
  // case-insensitively; nullopt when it does not exist. With allowMissingLast
  // the last component is a name to create or append to, taken exactly as given.
  std::optional<std::string> ToHostPath(const std::string& dosPath, bool allowMissingLast = false) const;
  // The DOS form of a host path under one of the mapped drives ("/home/a" -> "C:\home\a").
  std::optional<std::string> ToDosPath(const std::string& hostPath) const;

  // On by default; off, every component must exist exactly as written.
  void SetCaseFallback(bool on) { caseFallback_ = on; }

  bool FindFirst(const std::string& mask, uint8_t attributes, FindRecord& record) const;
  bool FindNext(FindRecord& record) const;

  // Opens with "deny all" sharing; nullptr when the file cannot be opened, is
  // locked by another process, or is read-only and access is ReadWrite.
  std::unique_ptr<PosixFile> OpenDenyAll(const std::string& dosPath, OpenAccess access) const;
  bool Delete(const std::string& dosPath) const;
  std::optional<uint8_t> Attributes(const std::string& dosPath) const;

 private:
  // A DOS path taken apart: its drive and its absolute components, "." and ".."
  // already applied (".." at the root stays at the root).
  struct ParsedPath {
    char drive = 'C';
    std::vector<std::string> components;
  };
  // A parsed path found on disk: the host path and the names as they really are.
  struct ResolvedPath {
    char drive = 'C';
    std::string host;
    std::vector<std::string> names;
  };
  std::optional<ParsedPath> Parse(const std::string& dosPath) const;
  std::optional<ResolvedPath> Resolve(const std::string& dosPath, bool allowMissingLast) const;
  // Splits "X:\DIR\*.DOC" into the directory part and the mask.
  static void SplitMask(const std::string& pathMask, std::string& directory, std::string& mask);

  std::map<char, std::string> drives_;
  // Per drive, the components of its current directory as they are on disk.
  std::map<char, std::vector<std::string>> currentDirectories_;
  char currentDrive_;
  bool caseFallback_ = true;
};

// DOS-style mask match, case-insensitive: the name is split at its last dot;
// '*' matches any run, '?' one character or none at the end of its part.
bool MatchesDosMask(const std::string& name, const std::string& mask);

}  // namespace zurn
