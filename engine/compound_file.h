#pragma once
// Compound file (OLE2, version 3, 512-byte sectors) tables: the header, the
// list of FAT sectors, the mini-FAT, and one-step walks along sector chains.
// All state lives in the ScanContext; the file is reached through ctx.file.

#include <cstdint>
#include <span>

#include "engine/compound_layout.h"
#include "engine/entry_name.h"
#include "engine/result_codes.h"
#include "engine/scan_context.h"

namespace zurn {

// Status of a chain step.
inline constexpr uint8_t kChainOk = 0;
inline constexpr uint8_t kChainFailed = 0xFF;  // end of chain or broken chain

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
CheckResult ReadCompoundHeader(ScanContext& ctx);

// Builds fatSectorList, loads the mini-FAT and reads the directory
// (engine/directory_walk.h) into ctx.directory. 0 = loaded, -1 = the FAT-sector
// list cannot be read, -5 = the list is cut short by the end of the file or
// the mini-FAT cannot be read or is longer than 127 sectors.
int16_t LoadCompoundTables(ScanContext& ctx);
void FreeCompoundTables(ScanContext& ctx);

// File offset of a regular sector: (sector + 1) x 512, computed without
// wrapping. A negative sector (a marker) maps far beyond any real file.
uint64_t SectorFileOffset(int32_t sector);

// Chain steps on ctx.chainSector / ctx.miniChainSector. Skips of more steps
// than the file (or the mini-FAT) can hold fail at once.
uint8_t AdvanceFatChain(ScanContext& ctx);
uint8_t SkipFatChain(ScanContext& ctx, int32_t n);
uint8_t AdvanceMiniChain(ScanContext& ctx);
uint8_t SkipMiniChain(ScanContext& ctx, int32_t n);

// Counts the steps of one walk, so that a cyclic chain ends as a failed step
// once the walk is longer than the file can hold. Every loop that follows a
// chain (a stream, the directory, the mini-FAT) steps through one of these.
class ChainWalker {
 public:
  explicit ChainWalker(ScanContext& ctx) : ctx_(ctx) {}
  uint8_t AdvanceFat();
  uint8_t AdvanceMini();
  uint8_t SkipFat(int32_t n);
  uint8_t SkipMini(int32_t n);

 private:
  uint32_t FatBudget() const;
  uint32_t MiniBudget() const;

  ScanContext& ctx_;
  uint32_t fatSteps_ = 0;
  uint32_t miniSteps_ = 0;
};

}  // namespace zurn
