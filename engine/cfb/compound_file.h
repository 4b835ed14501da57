#pragma once
// Compound file (OLE2, version 3, 512-byte sectors) tables: the header, the
// list of FAT sectors, the mini-FAT, and one-step walks along sector chains.
// All state lives in one CompoundFile; the file is reached through its file.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/cfb/compound_layout.h"
#include "engine/cfb/directory_walk.h"
#include "engine/cfb/entry_name.h"
#include "engine/io/file_io.h"
#include "engine/base/result_codes.h"
#include "engine/cfb/stream_map.h"

namespace zurn {

// Status of a chain step.
inline constexpr uint8_t kChainOk = 0;
inline constexpr uint8_t kChainFailed = 0xFF;  // end of chain or broken chain

// One compound file as the engine reads it: the file, its header fields, its
// tables and directory (loaded for one check or one removal, then released),
// and the chain cursors the step functions move. The document check's
// context (engine/search/scan_context.h) is built on it.
struct CompoundFile {
  explicit CompoundFile(FileIO& f) : file(&f) {}

  FileIO* file;

  // Header fields.
  int32_t dirStart = 0;
  int32_t masterIndexStart = 0;
  uint16_t fatSectorCount = 0;
  uint32_t miniCutoff = 0;
  int32_t miniFatStart = 0;

  // Tables.
  std::vector<int32_t> fatSectorList;  // empty = not loaded
  int32_t cachedFatIndex = -1;
  std::array<uint8_t, kSectorSize> fatSectorBuffer{};
  std::vector<int32_t> miniFat;  // empty = the file has none (or not loaded)
  uint16_t miniFatBytes = 0;
  // Most regular sectors the file can hold (file size / 512 + 1), set when the
  // tables are loaded: a chain walk of more steps is a cycle, never data.
  uint32_t maxSectors = 0;
  // The root entry's start: the mini-stream's first sector.
  int32_t miniStreamStart = 0;
  // The directory, read once with the tables (engine/cfb/directory_walk.h).
  std::vector<DirEntry> directory;
  // Set while the tables above are loaded in full.
  bool tablesLoaded = false;
  // Set by a caller that reads the same file's tables right after the
  // document check (the readers of what a compound file holds): the check
  // then leaves them loaded, and that caller releases them.
  bool keepTablesAfterCheck = false;
  // The mini-stream's sectors and the map of the stream ReadStream and
  // WriteStream address, each walked once.
  MiniStreamList miniStreamSectors;
  std::optional<StreamMap> addressedStream;

  // Chain cursors, and the stream ReadStream and WriteStream address.
  int32_t chainSector = 0;
  int32_t miniChainSector = 0;
  int32_t curStart = 0;
  uint8_t curInMini = 0;
};

// Header fields that the engine keeps.
struct CompoundHeader {
  uint16_t fatSectorCount = 0;
  int32_t dirStart = 0;
  uint32_t miniCutoff = 0;
  int32_t miniFatStart = 0;
  int32_t masterIndexStart = 0;
};

// Validates the first bytes of a file. `bytes` holds what was read (up to 76
// bytes): NotChecked (0) = usable and `out` filled; NotCompound when the
// signature does not match; Damaged when the signature matches but the header
// is cut short or holds a bad FAT-sector count or directory start.
CheckResult ParseCompoundHeader(std::span<const uint8_t> bytes, CompoundHeader& out);

// Reads 76 bytes at the current position, validates them and stores the
// header fields in ctx. NotChecked (0) = usable, else FileError, NotCompound
// or Damaged.
CheckResult ReadCompoundHeader(CompoundFile& ctx);

// Builds fatSectorList, loads the mini-FAT and reads the directory
// (engine/cfb/directory_walk.h) into ctx.directory. 0 = loaded, -1 = the FAT-sector
// list cannot be read, -5 = the list is cut short by the end of the file or
// the mini-FAT cannot be read or is longer than 127 sectors.
int16_t LoadCompoundTables(CompoundFile& ctx);
void FreeCompoundTables(CompoundFile& ctx);
// Moves the header fields and the loaded tables of `from` (the same file)
// into `to`; `from` is left with none.
void AdoptCompoundTables(CompoundFile& to, CompoundFile& from);

// File offset of a regular sector: (sector + 1) x 512, computed without
// wrapping. A negative sector (a marker) maps far beyond any real file.
uint64_t SectorFileOffset(int32_t sector);

// Chain steps on ctx.chainSector / ctx.miniChainSector.
uint8_t AdvanceFatChain(CompoundFile& ctx);
uint8_t AdvanceMiniChain(CompoundFile& ctx);

// Counts the steps of one walk, so that a cyclic chain ends as a failed step
// once the walk is longer than the file can hold. Every loop that follows a
// chain (the directory, the mini-FAT, the mini-stream) steps through one of
// these; a stream map (engine/cfb/stream_map.h) keeps the same count itself.
class ChainWalker {
 public:
  explicit ChainWalker(CompoundFile& ctx) : ctx_(ctx) {}
  uint8_t AdvanceFat();
  uint8_t AdvanceMini();

 private:
  uint32_t FatBudget() const;
  uint32_t MiniBudget() const;

  CompoundFile& ctx_;
  uint32_t fatSteps_ = 0;
  uint32_t miniSteps_ = 0;
};

}  // namespace zurn
