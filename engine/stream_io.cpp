/*
 * Copies bytes between a buffer and one stream of the compound file by following its sector chain
 * (or the mini-stream's), and zeroes a stream's units in place. TransferStream starts the chain at
 * ctx.curStart, skips the whole units before the offset, then repeats seek, move one piece, step
 * on the chain, while UnitFileOffset turns the current sector kept in ctx into a file position.
 */
#include "engine/stream_io.h"

#include <algorithm>
#include <array>

#include "engine/compound_file.h"

namespace zurn {
namespace {

// File offset of the current unit of the stream (chainSector, or
// miniChainSector in the mini-stream). A negative sector is a marker, never
// a place in the file.
bool UnitFileOffset(ScanContext& ctx, bool mini, uint64_t& offset) {
  if (mini) return MiniSectorFileOffset(ctx, ctx.miniChainSector, offset);
  if (ctx.chainSector < 0) return false;
  offset = SectorFileOffset(ctx.chainSector);
  return true;
}

}  // namespace

int32_t TransferStream(ScanContext& ctx, uint32_t offset, uint8_t* buffer, uint16_t count,
                       bool write) {
  // Returning here, before the walk, leaves ctx's chain sectors as they were.
  if (count == 0) return 0;
  const bool mini = ctx.curInMini != 0;
  const uint32_t unit = mini ? kMiniSectorSize : kSectorSize;
  ChainWalker walker(ctx);

  uint8_t step;
  if (mini) {
    ctx.miniChainSector = ctx.curStart;
    step = walker.SkipMini(static_cast<int32_t>(offset / unit));
  } else {
    ctx.chainSector = ctx.curStart;
    step = walker.SkipFat(static_cast<int32_t>(offset / unit));
  }
  if (step != kChainOk) return -1;

  uint64_t position;
  if (!UnitFileOffset(ctx, mini, position)) return -1;
  // With offset = 2 * unit + 5, two units are skipped, the transfer begins 5 bytes into the third
  // unit, and the first piece is unit - 5 bytes, or count if that is smaller.
  position += offset % unit;
  uint32_t piece = std::min<uint32_t>(unit - offset % unit, count);
  uint32_t done = 0;
  for (;;) {
    if (!ctx.file->Seek(position)) return -1;
    if (write) {
      if (ctx.file->Write(buffer + done, piece) != static_cast<int64_t>(piece)) return -1;
    } else if (ctx.file->Read(buffer + done, piece) < 0) {
      return -1;
    }
    done += piece;
    if (done >= count) return count;
    piece = std::min<uint32_t>(unit, count - done);
    // The chain is stepped only while bytes remain, so a transfer ending inside the chain's last
    // unit needs no sector after it.
    if ((mini ? walker.AdvanceMini() : walker.AdvanceFat()) != kChainOk) return -1;
    if (!UnitFileOffset(ctx, mini, position)) return -1;
  }
}

int32_t ReadStream(ScanContext& ctx, uint32_t offset, uint8_t* buffer, uint16_t count) {
  return TransferStream(ctx, offset, buffer, count, false);
}

int32_t WriteStream(ScanContext& ctx, uint32_t offset, const uint8_t* buffer, uint16_t count) {
  // The write direction only reads from the buffer.
  return TransferStream(ctx, offset, const_cast<uint8_t*>(buffer), count, true);
}

int16_t WipeStream(ScanContext& ctx, int32_t start, uint32_t size) {
  static constexpr std::array<uint8_t, kSectorSize> kZeros{};
  const bool mini = ctx.miniCutoff > size;
  const uint32_t unit = mini ? kMiniSectorSize : kSectorSize;
  ChainWalker walker(ctx);
  (mini ? ctx.miniChainSector : ctx.chainSector) = start;

  uint64_t done = 0;
  while (done < size) {
    uint64_t position;
    if (!UnitFileOffset(ctx, mini, position) || !ctx.file->Seek(position)) return -5;
    // Whole units are written, so the last one is zeroed past `size` too; a size of 0 writes
    // nothing and returns 0.
    if (ctx.file->Write(kZeros.data(), unit) != static_cast<int64_t>(unit)) return -5;
    done += unit;
    if (done < size && (mini ? walker.AdvanceMini() : walker.AdvanceFat()) != kChainOk) return -5;
  }
  return 0;
}

}  // namespace zurn
