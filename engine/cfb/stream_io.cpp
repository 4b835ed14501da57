/*
 * Moves bytes between compound-file streams and memory, each unit's file offset coming from a
 * StreamMap of the stream's chain. TransferStream and its wrappers work on the stream the context
 * addresses (curStart, curInMini) and keep that stream's map in the context between calls.
 * ReadWholeStream, StreamCovers and WipeStream each map their own stream, in the mini-stream when
 * its size is below miniCutoff. OpenCompoundFile must run first: it loads the tables and sets
 * miniStreamStart, which mini-sector offsets are looked up through.
 */
#include "engine/cfb/stream_io.h"

#include <algorithm>
#include <array>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/compound_layout.h"
#include "engine/cfb/stream_map.h"

namespace zurn {
namespace {

StreamMap& AddressedStream(CompoundFile& ctx) {
  const bool mini = ctx.curInMini != 0;
  // A new map is built only when the start or the kind changes, so successive calls on one stream
  // reuse the units already walked.
  if (!ctx.addressedStream || ctx.addressedStream->start() != ctx.curStart || ctx.addressedStream->mini() != mini) {
    ctx.addressedStream.emplace(ctx.curStart, mini);
  }
  return *ctx.addressedStream;
}

// Visits the units of `map` from the first until `size` bytes are covered or
// `visit` returns false; the count of bytes covered.
template <typename Visit>
uint64_t WalkUnits(CompoundFile& ctx, StreamMap& map, uint32_t size, Visit&& visit) {
  const uint32_t unitSize = map.UnitSize();
  if (size == 0) return 0;
  // The last unit's index: 1000 bytes in 512-byte sectors gives (999)/512 = 1, so two units; 512
  // bytes gives 0.
  map.Reach(ctx, (size - 1) / unitSize);  // the whole chain in one walk, as far as it goes
  uint64_t done = 0;
  for (uint32_t n = 0; done < size; ++n) {
    uint64_t offset;
    if (!map.UnitOffset(ctx, n, offset)) break;
    // Only the last unit is partial: 1000 bytes visit 512, then 488.
    const auto piece = static_cast<uint32_t>(std::min<uint64_t>(unitSize, size - done));
    if (!visit(offset, piece)) break;
    done += piece;
  }
  return done;
}

}  // namespace

int32_t TransferStream(CompoundFile& ctx, uint32_t offset, uint8_t* buffer, uint16_t count,
                       bool write) {
  if (count == 0) return 0;
  StreamMap& map = AddressedStream(ctx);
  const uint32_t unit = map.UnitSize();
  // Offset 700 in 512-byte sectors lands in unit 1, 188 bytes in, and the first piece is at most
  // 324 bytes.
  uint32_t n = offset / unit;
  uint64_t position;
  if (!map.UnitOffset(ctx, n, position)) return -1;
  position += offset % unit;
  uint32_t piece = std::min<uint32_t>(unit - offset % unit, count);
  uint32_t done = 0;
  for (;;) {
    if (write) {
      if (!ctx.file->Seek(position) || ctx.file->Write(buffer + done, piece) != static_cast<int64_t>(piece)) {
        return -1;
      }
    } else if (CopyOrRead(*ctx.file, position, buffer + done, piece) < 0) {
      return -1;
    }
    done += piece;
    // Every piece was moved in full, so the result is count.
    if (done >= count) return count;
    piece = std::min<uint32_t>(unit, count - done);
    if (!map.UnitOffset(ctx, ++n, position)) return -1;
  }
}

int32_t ReadStream(CompoundFile& ctx, uint32_t offset, uint8_t* buffer, uint16_t count) {
  return TransferStream(ctx, offset, buffer, count, false);
}

int32_t WriteStream(CompoundFile& ctx, uint32_t offset, const uint8_t* buffer, uint16_t count) {
  // The write direction only reads from the buffer.
  return TransferStream(ctx, offset, const_cast<uint8_t*>(buffer), count, true);
}

bool ReadWholeStream(CompoundFile& ctx, int32_t start, uint32_t size, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  const int64_t fileSize = ctx.file->Size();
  if (fileSize < 0) return false;
  // Capping by the file's size keeps a large declared size from reserving memory the file could
  // never fill.
  const uint64_t wanted = std::min<uint64_t>({size, limit, static_cast<uint64_t>(fileSize)});
  out.reserve(static_cast<size_t>(wanted));
  StreamMap map(start, ctx.miniCutoff > size);
  map.Reserve(ctx, wanted);
  bool failed = false;
  WalkUnits(ctx, map, static_cast<uint32_t>(wanted), [&](uint64_t offset, uint32_t piece) {
    // Units the file holds in memory are copied from there, without a read.
    if (const uint8_t* bytes = ctx.file->Peek(offset, piece)) {
      out.insert(out.end(), bytes, bytes + piece);
      return true;
    }
    const size_t at = out.size();
    out.resize(at + piece);
    const int64_t got = ctx.file->Seek(offset) ? ctx.file->Read(out.data() + at, piece) : -1;
    if (got != static_cast<int64_t>(piece)) {
      // A unit cut short by the end of the file ends the stream there.
      failed = got < 0;
      out.resize(at);
      return false;
    }
    return true;
  });
  return !failed;
}

bool StreamCovers(CompoundFile& ctx, int32_t start, uint32_t size) {
  const int64_t fileSize = ctx.file->Size();
  if (fileSize < 0) return false;
  StreamMap map(start, ctx.miniCutoff > size);
  const uint32_t unitSize = map.UnitSize();
  const uint64_t covered = WalkUnits(ctx, map, size, [&](uint64_t offset, uint32_t) {
    // A wipe writes whole units: each must lie wholly inside the file.
    return offset + unitSize <= static_cast<uint64_t>(fileSize);
  });
  // Short when the chain ends first or a unit reaches past the file's end.
  return covered >= size;
}

int16_t WipeStream(CompoundFile& ctx, int32_t start, uint32_t size) {
  static constexpr std::array<uint8_t, kSectorSize> kZeros{};
  StreamMap map(start, ctx.miniCutoff > size);
  const uint32_t unit = map.UnitSize();
  uint64_t done = 0;
  for (uint32_t n = 0; done < size; ++n) {
    uint64_t position;
    if (!map.UnitOffset(ctx, n, position) || !ctx.file->Seek(position)) return -5;
    // Whole units are written even for the stream's tail: 100 bytes in the mini-stream zero two
    // 64-byte units, 128 bytes.
    if (ctx.file->Write(kZeros.data(), unit) != static_cast<int64_t>(unit)) return -5;
    done += unit;
  }
  return 0;
}

bool OpenCompoundFile(CompoundFile& ctx) {
  // Any header result other than NotChecked is taken as a failure to open.
  if (!ctx.file->Seek(0) || ReadCompoundHeader(ctx) != CheckResult::NotChecked) return false;
  if (LoadCompoundTables(ctx) != 0) return false;
  std::array<uint8_t, kDirEntrySize> root{};
  // The root entry is the directory's first entry, read as a regular-sector stream from dirStart;
  // curInMini must be 0 so the addressed map is not a mini one.
  ctx.curInMini = 0;
  ctx.curStart = ctx.dirStart;
  if (ReadStream(ctx, 0, root.data(), root.size()) != static_cast<int32_t>(root.size())) return false;
  ctx.miniStreamStart = LoadI32(root.data() + kDirEntryStart);
  return true;
}

}  // namespace zurn
