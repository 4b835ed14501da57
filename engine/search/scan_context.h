#pragma once
// The per-file record that every engine operation on one document shares, and
// the per-file flags that the search, the dispatcher, the removers and the
// per-file check read and set. One ScanContext per file being checked; two
// files can be checked at once in two threads with two contexts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/cfb/compound_file.h"
#include "engine/io/file_io.h"
#include "engine/search/module_finding.h"
#include "engine/base/result_codes.h"
#include "engine/signatures/virus_table.h"

namespace zurn {

inline constexpr size_t kScanBufferSize = 2112;

// Per-file flags: reset by the per-file check at the start of every file.
struct FileFlags {
  int8_t removalStatus = kRemovalNone;  // a RemovalResult value
  uint8_t vbaCurFlag = 0;
  uint8_t clearTemplateFlag = 0;
  uint8_t overwriteMacroTextNow = 1;
};

// The compound file's tables, directory and chain cursors are the base
// (engine/cfb/compound_file.h); what follows is what the inspectors and removers
// of one document share.
struct ScanContext : CompoundFile {
  ScanContext(FileIO& f, const VirusTable& table, FileFlags& fl)
      : CompoundFile(f), virusTable(&table), flags(&fl) {}

  // What the context works on besides the file (the database, the flags).
  const VirusTable* virusTable;
  FileFlags* flags;

  CheckResult result = CheckResult::NotChecked;
  std::array<uint8_t, kScanBufferSize> scanBuffer{};

  int32_t wordDocStart = -1;
  int32_t tableStreamStart = 0;
  uint32_t fcCmds = 0;
  int32_t lcbCmds = 0;
  int16_t infectedMacroIndex = -1;
  std::array<char, 22> virusName{};  // zero-terminated, at most 20 characters


  uint8_t wordDocInMini = 0;
  uint8_t isWord97 = 0;
  uint8_t tableInMini = 0;
  uint8_t hasVbaOrWorkbook = 0;

  // The latest detection: which search made it and, for a project, the
  // module stream a removal acts on (the one a project inspection or the
  // project search returned).
  FoundIn foundIn = FoundIn::Nothing;
  ModuleStream projectModule;

  // Set by the check of containers (packages, archives, embedded files):
  // where inside the file the virus lies ("word/vbaProject.bin", parts joined
  // by '/'), "" when in the file itself; and why a check that could not
  // finish (result NotChecked) stopped.
  std::string inner;
  std::string notCheckedReason;

  const char* VirusName() const { return virusName.data(); }
};

}  // namespace zurn
