#pragma once
// The part of the per-file check that may run on any thread: open one file
// read-only, check it once, close it. It shows, reports, counts and changes
// nothing, and touches no shared state but the read-only virus table, so
// several files can be checked at once, each on a DosServices of its own.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/virus_table.h"
#include "platform/dos_services.h"
#include "scan/document_engine.h"

namespace zurn {

// A file as the walk met it.
struct WalkedFile {
  std::string name;        // as the walk found it: shown upper-cased, the JSON "path"
  std::string openPath;    // how to reach it: that name, or its full DOS path when
                           // the walk may have left its directory by the time it is used
  std::string pathBuffer;  // the run's path buffer at that moment (the report's directory header)
};

// What one read-only check found.
struct CheckedFile {
  // False when the check was left to the walk's thread: the file could not be
  // opened, or it has other names (links), through which a cure on the walk's
  // thread may be writing it at the same time.
  bool checked = false;
  CheckResult result = CheckResult::NotChecked;
  FileFlags flags;
  uint8_t hasVbaOrWorkbook = 0;
  std::string virusName;  // "" unless infected
  std::string hostPath;   // only when asked for; "" when it cannot be told
};

// The per-file flags as every file's check starts with them.
FileFlags FreshFileFlags(uint8_t overwriteMacroText);

// Opens read-only with "deny all" sharing, with any resident monitor told to
// stand aside for the open.
std::unique_ptr<PosixFile> OpenUnderMonitorStandAside(const DosServices& dos, const std::string& path);

// Checks `file` once as the per-file check's first pass does in normal mode.
CheckedFile CheckFileOnce(const DocumentEngine& engine, const DosServices& dos, const VirusTable& table,
                          uint8_t overwriteMacroText, const WalkedFile& file, bool wantHostPath);

}  // namespace zurn
