#pragma once
// The per-file record that every engine operation on one document shares, and
// the per-file flags that the search, the dispatcher, the removers and the
// per-file check read and set. One ScanContext per file being checked; two
// files can be checked at once in two threads with two contexts.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/result_codes.h"
#include "engine/virus_table.h"

namespace zurn {

inline constexpr size_t kScanBufferSize = 2112;

// Per-file flags: reset by the per-file check at the start of every file.
struct FileFlags {
  int8_t removalStatus = kRemovalNone;  // a RemovalResult value
  uint8_t vbaCurFlag = 0;
  uint8_t clearTemplateFlag = 0;
  uint8_t overwriteMacroTextNow = 1;
};

struct ScanContext {
  ScanContext(FileIO& f, const VirusTable& table, FileFlags& fl)
      : file(&f), virusTable(&table), flags(&fl) {}

  // What the context works on (the file handle, the database, the flags).
  FileIO* file;
  const VirusTable* virusTable;
  FileFlags* flags;

  CheckResult result = CheckResult::NotChecked;
  std::array<uint8_t, kScanBufferSize> scanBuffer{};

  int32_t dirStart = 0;
  int32_t wordDocStart = -1;
  int32_t masterIndexStart = 0;
  int32_t tableStreamStart = 0;
  uint32_t fcCmds = 0;
  int32_t lcbCmds = 0;
  int16_t infectedMacroIndex = -1;
  std::array<char, 22> virusName{};  // zero-terminated, at most 20 characters

  // Compound-file tables: loaded for one check or one removal, then released.
  int32_t chainSector = 0;
  int32_t cachedFatIndex = -1;
  int32_t cmdsSector = 0;
  uint32_t cmdsSectorOffset = 0;
  uint16_t fatSectorCount = 0;
  std::vector<int32_t> fatSectorList;  // empty = not loaded
  std::array<uint8_t, 512> fatSectorBuffer{};
  int32_t miniStreamStart = 0;
  uint32_t miniCutoff = 0;
  std::vector<int32_t> miniFat;  // empty = the file has none (or not loaded)
  int32_t miniChainSector = 0;
  int32_t miniFatStart = 0;
  uint16_t miniFatBytes = 0;
  // Most regular sectors the file can hold (file size / 512 + 1), set when the
  // tables are loaded: a chain walk of more steps is a cycle, never data.
  uint32_t maxSectors = 0;

  uint8_t wordDocInMini = 0;
  uint8_t isWord97 = 0;
  uint8_t tableInMini = 0;
  uint8_t hasVbaOrWorkbook = 0;
  uint8_t curInMini = 0;
  int32_t curStart = 0;
  int32_t auxStreamStart = 0;
  int32_t auxStreamValue = -1;

  // The latest detection: which search made it and, for the VBA project
  // search, the infected module stream (what its removal wipes).
  FoundIn foundIn = FoundIn::Nothing;
  int32_t projectModuleStart = -1;
  uint32_t projectModuleSize = 0;

  // Set by the check of containers (packages, archives, embedded files):
  // where inside the file the virus lies ("word/vbaProject.bin", parts joined
  // by '/'), "" when in the file itself; and why a check that could not
  // finish (result NotChecked) stopped.
  std::string inner;
  std::string notCheckedReason;

  const char* VirusName() const { return virusName.data(); }
};

}  // namespace zurn
