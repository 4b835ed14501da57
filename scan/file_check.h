#pragma once
// The part of the per-file check that may run on any thread: open one file
// read-only relative to its folder's handle, check it once, close it. It
// shows, reports, counts and changes nothing, and reads no shared state but
// the virus table and the undo journals, so several files can be checked at
// once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/cached_file.h"
#include "engine/signatures/virus_table.h"
#include "platform/cure_journal.h"
#include "platform/directory_handle.h"
#include "scan/document_engine.h"

namespace zurn {

// A file as the walk found it: its folder's handle and its name on disk.
struct FileToCheck {
  const DirectoryHandle* directory = nullptr;
  std::string name;
  std::string hostPath;                   // for messages and the JSON output
  const FileIdentity* listed = nullptr;   // what the listing saw; the file opened must be it
  // Folders below the scanned folder (for --backup), shared by the files of a folder.
  std::shared_ptr<const std::vector<std::string>> folders;
  // Found by a walk that types files by content: a file that is no document
  // or container is left alone, not counted as scanned.
  bool byContent = false;
};

// What one read-only check found.
struct CheckedFile {
  // False when the check was left to the walk's thread: the file could not be
  // opened, an unfinished cure's journal stands for it, or it has other names
  // (links) through which a cure on the walk's thread may be writing it.
  bool checked = false;
  CheckResult result = CheckResult::NotChecked;
  FileFlags flags;
  uint8_t hasVbaOrWorkbook = 0;
  std::string virusName;  // "" unless infected
  FoundIn foundIn = FoundIn::Nothing;  // which search found it
  FileIdentity identity;  // the file checked (or left alone): a cure must reopen this very file
  bool severalNames = false;  // left alone: it has other names (hard links)
  // The engine's state after the check of an infected file: what a cure goes
  // on from, so that the file is not checked a second time before its cure.
  std::shared_ptr<const ScanContext> infectedContext;
  std::string inner;             // where inside the file (a container's parts), "" in the file itself
  std::string notCheckedReason;  // why a NotChecked result could not finish ("" when unknown)
  bool notADocument = false;     // byContent, and its first bytes show no document or container
};

// The read cache of a scan's checks: most documents are read whole in one
// read (after the first bytes when the file is typed by content); the
// largest hold the head and 4 KiB pages where the check goes.
inline constexpr CacheLimits kScanCacheLimits{.headBytes = size_t{1} << 20};

// Whether a name says Word, Excel or PowerPoint document (*.DO?, *.XL?,
// *.PP?, and the four-letter forms): how much of such a file the first read
// takes, never whether it is checked.
bool NamedAsDocument(std::string_view name);

// The per-file flags as every file's check starts with them.
FileFlags FreshFileFlags(uint8_t overwriteMacroText);

// Opens read-only, relative to the file's folder and without following a
// link, with any resident monitor told to stand aside for the open. `opened`
// receives the file's status.
std::unique_ptr<PosixFile> OpenUnderMonitorStandAside(const FileToCheck& target, OpenFailure& why,
                                                      struct stat& opened);

// One check of an opened document, read through `cache`: the first check of
// every file and the check after each removal. `knownSize`, when not
// negative, is the file's length as the caller just learnt it.
void CheckDocument(const DocumentEngine& engine, ScanContext& ctx, CachedFile& cache, FileIO* file,
                   int64_t knownSize = -1);

// Checks `target` once as the per-file check's first check does in normal
// mode, reading through `cache` (one per thread, used again for every file so
// its buffer is not allocated anew each time). `journal` may be null (no
// journals can be kept).
CheckedFile CheckFileOnce(const DocumentEngine& engine, const VirusTable& table, const CureJournalFolder* journal,
                          uint8_t overwriteMacroText, const FileToCheck& target, CachedFile& cache);

}  // namespace zurn
