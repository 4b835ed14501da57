/*
 * Finds the command table by following the table stream's FAT or mini-FAT chain up to fcCmds, and
 * keeps the result in cmdsSector and cmdsSectorOffset, so TransferCommandTable depends on
 * LocateCommandTable having run first. For a table in the mini-stream, that place is the regular
 * sector holding the mini-sector, plus the mini-sector's position inside it. The transfer moves
 * one unit at a time and advances a ChainWalker along the same chain.
 */
#include "engine/word97_command_table.h"

#include <algorithm>

#include "engine/compound_file.h"
#include "engine/stream_map.h"

namespace zurn {
namespace {

// The regular sector of the mini-stream that holds mini-sector `mini`.
bool MiniContainer(ScanContext& ctx, int32_t mini, int32_t& sector) {
  uint64_t offset;
  if (!MiniSectorFileOffset(ctx, mini, offset)) return false;
  // The file offset is divided by the sector size, less one for the header before sector 0: with
  // 512-byte sectors, offset 2048 gives sector 3.
  sector = static_cast<int32_t>(offset / kSectorSize - 1);
  return true;
}

}  // namespace

bool LocateCommandTable(ScanContext& ctx) {
  if (ctx.tableStreamStart < 0) return false;
  if (ctx.tableInMini) {
    ctx.miniChainSector = ctx.tableStreamStart;
    if (SkipMiniChain(ctx, static_cast<int32_t>(ctx.fcCmds / kMiniSectorSize)) != kChainOk) {
      return false;
    }
    const int32_t m = ctx.miniChainSector;
    int32_t sector;
    if (!MiniContainer(ctx, m, sector)) return false;
    ctx.cmdsSector = sector;
    // The mini-sector's slot in its sector plus fcCmds' place in the mini-sector: with mini-sector
    // 9, 8 slots per sector, 64-byte units and fcCmds % 64 = 10, this is 1 * 64 + 10 = 74.
    ctx.cmdsSectorOffset = static_cast<uint32_t>(m % kMiniSectorsPerSector) * kMiniSectorSize + ctx.fcCmds % kMiniSectorSize;
    return true;
  }
  ctx.chainSector = ctx.tableStreamStart;
  if (SkipFatChain(ctx, static_cast<int32_t>(ctx.fcCmds / kSectorSize)) != kChainOk) return false;
  // A negative sector means the chain ended before fcCmds.
  if (ctx.chainSector < 0) return false;
  ctx.cmdsSector = ctx.chainSector;
  ctx.cmdsSectorOffset = ctx.fcCmds % kSectorSize;
  return true;
}

bool TransferCommandTable(ScanContext& ctx, uint8_t* buffer, uint32_t length, bool write) {
  if (length == 0) return true;
  const bool mini = ctx.tableInMini != 0;
  const uint32_t unit = mini ? kMiniSectorSize : kSectorSize;
  if (ctx.cmdsSector < 0 || ctx.cmdsSectorOffset >= kSectorSize) return false;
  ChainWalker walker(ctx);
  if (mini) {
    // The mini chain is followed again to the table's first mini-sector, so
    // that it can be continued from there.
    ctx.miniChainSector = ctx.tableStreamStart;
    if (walker.SkipMini(static_cast<int32_t>(ctx.fcCmds / kMiniSectorSize)) != kChainOk) {
      return false;
    }
  } else {
    ctx.chainSector = ctx.cmdsSector;
  }

  uint64_t position = SectorFileOffset(ctx.cmdsSector) + ctx.cmdsSectorOffset;
  uint32_t piece = std::min(unit - ctx.fcCmds % unit, length);
  uint32_t done = 0;
  for (;;) {
    if (!ctx.file->Seek(position)) return false;
    const int64_t moved =
        write ? ctx.file->Write(buffer + done, piece) : ctx.file->Read(buffer + done, piece);
    if (moved != static_cast<int64_t>(piece)) return false;
    done += piece;
    if (done >= length) return true;
    piece = std::min(unit, length - done);
    int32_t sector;
    if (mini) {
      if (walker.AdvanceMini() != kChainOk) return false;
      const int32_t m = ctx.miniChainSector;
      if (!MiniContainer(ctx, m, sector)) return false;
      // Each later mini-sector begins at its own slot in its containing sector.
      position = SectorFileOffset(sector) + static_cast<uint64_t>(m % kMiniSectorsPerSector) * kMiniSectorSize;
    } else {
      if (walker.AdvanceFat() != kChainOk) return false;
      sector = ctx.chainSector;
      position = SectorFileOffset(sector);
    }
  }
}

}  // namespace zurn
