#pragma once
// Compound file (OLE2, version 3, 512-byte sectors) tables: the header, the
// list of FAT sectors, the mini-FAT, and one-step walks along sector chains.
// All state lives in one CompoundFile; the file is reached through its file.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/base/byte_order.h"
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
inline uint64_t SectorFileOffset(int32_t sector) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(sector)) + 1) * kSectorSize;
}

// Reads FAT sector `index` (of fatSectorList) into fatSectorBuffer. False
// when the list names no sector there or it cannot be read whole.
bool CacheFatSector(CompoundFile& ctx, uint32_t index);

// Chain steps on ctx.chainSector / ctx.miniChainSector. Here, to be inlined
// into the loops that walk chains: a step is a few instructions.
inline uint8_t AdvanceFatChain(CompoundFile& ctx) {
  const uint32_t index = static_cast<uint32_t>(ctx.chainSector) / kChainEntriesPerSector;
  if (ctx.fatSectorList.empty() || index >= ctx.fatSectorCount || index >= ctx.fatSectorList.size()) {
    return kChainFailed;
  }
  if (static_cast<int32_t>(index) != ctx.cachedFatIndex && !CacheFatSector(ctx, index)) return kChainFailed;
  const uint32_t slot = static_cast<uint32_t>(ctx.chainSector) % kChainEntriesPerSector;
  const int32_t next = LoadI32(ctx.fatSectorBuffer.data() + 4 * slot);
  if (next == ctx.chainSector) return kChainFailed;
  ctx.chainSector = next;
  return next < 0 ? kChainFailed : kChainOk;
}

inline uint8_t AdvanceMiniChain(CompoundFile& ctx) {
  const int32_t cursor = ctx.miniChainSector;
  const size_t entries = std::min<size_t>(ctx.miniFatBytes / 4, ctx.miniFat.size());
  if (cursor < 0 || static_cast<size_t>(cursor) >= entries) return kChainFailed;
  const int32_t next = ctx.miniFat[static_cast<size_t>(cursor)];
  if (next == cursor) return kChainFailed;
  ctx.miniChainSector = next;
  return next < 0 ? kChainFailed : kChainOk;
}

// Counts the steps of one walk, so that a cyclic chain ends as a failed step
// once the walk is longer than the file can hold. Every loop that follows a
// chain (the directory, the mini-FAT, the mini-stream) steps through one of
// these; a stream map (engine/cfb/stream_map.h) keeps the same count itself.
class ChainWalker {
 public:
  explicit ChainWalker(CompoundFile& ctx) : ctx_(ctx) {}
  uint8_t AdvanceFat() {
    if (FatBudget() == 0) return kChainFailed;
    ++fatSteps_;
    return AdvanceFatChain(ctx_);
  }
  uint8_t AdvanceMini() {
    if (MiniBudget() == 0) return kChainFailed;
    ++miniSteps_;
    return AdvanceMiniChain(ctx_);
  }

 private:
  uint32_t FatBudget() const { return ctx_.maxSectors > fatSteps_ ? ctx_.maxSectors - fatSteps_ : 0; }
  // A mini chain longer than the mini-FAT has entries must revisit one.
  uint32_t MiniBudget() const {
    const uint32_t entries = ctx_.miniFatBytes / 4u;
    return entries > miniSteps_ ? entries - miniSteps_ : 0;
  }

  CompoundFile& ctx_;
  uint32_t fatSteps_ = 0;
  uint32_t miniSteps_ = 0;
};

}  // namespace zurn
