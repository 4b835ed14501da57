/*
 * Reads a compound-file stream whole by following its chain of sectors through the FAT, or of
 * mini-sectors through the mini-FAT, and turning each unit into a file offset. WalkUnits drives
 * both Read, which copies each unit into the caller's buffer, and ChainCovers, which checks that
 * each unit lies inside the file. The walk moves the chain cursors held in ctx_ (chainSector,
 * miniChainSector) that ChainWalker advances. The sectors holding the mini-stream are found once
 * and kept for every later mini-sector lookup.
 */
#include "engine/whole_stream_reader.h"

#include <algorithm>

#include "engine/compound_file.h"

namespace zurn {

// Built on the first call only; every later call returns the same list, even when the walk stopped
// early or found nothing.
const std::vector<int32_t>& WholeStreamReader::MiniStreamSectors() {
  if (miniSectorsRead_) return miniSectors_;
  miniSectorsRead_ = true;
  // The mini-stream holds no more sectors than the mini-FAT has entries for.
  const size_t most = (ctx_.miniFat.size() + kMiniSectorsPerSector - 1) / kMiniSectorsPerSector;
  ChainWalker walker(ctx_);
  ctx_.chainSector = ctx_.miniStreamStart;
  // A negative sector ends the chain, and the cap `most` ends a chain that loops back on itself.
  while (miniSectors_.size() < most && ctx_.chainSector >= 0) {
    miniSectors_.push_back(ctx_.chainSector);
    if (walker.AdvanceFat() != kChainOk) break;
  }
  return miniSectors_;
}

bool WholeStreamReader::UnitOffset(bool mini, int32_t unit, uint64_t& offset) {
  if (unit < 0) return false;
  if (!mini) {
    offset = SectorFileOffset(unit);
    return true;
  }
  const auto& sectors = MiniStreamSectors();
  const auto index = static_cast<size_t>(unit) / kMiniSectorsPerSector;
  if (index >= sectors.size()) return false;
  // If kMiniSectorsPerSector were 8, unit 10 would lie in sectors[1], two mini-sectors past its
  // start.
  offset = SectorFileOffset(sectors[index]) + static_cast<uint64_t>(unit % kMiniSectorsPerSector) * kMiniSectorSize;
  return true;
}

template <typename Visit>
uint64_t WholeStreamReader::WalkUnits(int32_t start, uint32_t size, bool mini, Visit&& visit) {
  const uint32_t unitSize = mini ? kMiniSectorSize : kSectorSize;
  ChainWalker walker(ctx_);
  int32_t& cursor = mini ? ctx_.miniChainSector : ctx_.chainSector;
  // `cursor` refers into ctx_, so the walker's advance reads it and moves it in place.
  cursor = start;
  uint64_t done = 0;
  while (done < size) {
    uint64_t offset;
    if (!UnitOffset(mini, cursor, offset)) break;
    const auto piece = static_cast<uint32_t>(std::min<uint64_t>(unitSize, size - done));
    // The walk moves chainSector while it finds mini-sectors: keep our place.
    const int32_t here = cursor;
    if (!visit(offset, piece)) break;
    done += piece;
    if (done >= size) break;
    cursor = here;
    if ((mini ? walker.AdvanceMini() : walker.AdvanceFat()) != kChainOk) break;
  }
  return done;
}

bool WholeStreamReader::Read(int32_t start, uint32_t size, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  // Streams smaller than the cutoff live in the mini-stream, as the compound-file layout rules.
  const bool mini = ctx_.miniCutoff > size;
  const int64_t fileSize = ctx_.file->Size();
  if (fileSize < 0) return false;
  // Capping by the file's size keeps a false declared size from reserving a huge buffer.
  const uint64_t wanted = std::min<uint64_t>({size, limit, static_cast<uint64_t>(fileSize)});
  out.reserve(static_cast<size_t>(wanted));
  bool failed = false;
  WalkUnits(start, static_cast<uint32_t>(wanted), mini, [&](uint64_t offset, uint32_t piece) {
    const size_t at = out.size();
    out.resize(at + piece);
    const int64_t got = ctx_.file->Seek(offset) ? ctx_.file->Read(out.data() + at, piece) : -1;
    if (got != static_cast<int64_t>(piece)) {
      // A sector cut short by the end of the file ends the stream there.
      failed = got < 0;
      out.resize(at);
      return false;
    }
    return true;
  });
  // A stream cut short by the file's end still returns true, with fewer bytes in `out`.
  return !failed;
}

bool WholeStreamReader::ChainCovers(int32_t start, uint32_t size) {
  const bool mini = ctx_.miniCutoff > size;
  const int64_t fileSize = ctx_.file->Size();
  if (fileSize < 0) return false;
  const uint32_t unitSize = mini ? kMiniSectorSize : kSectorSize;
  const uint64_t covered = WalkUnits(start, size, mini, [&](uint64_t offset, uint32_t) {
    // A wipe writes whole units: each must lie wholly inside the file.
    return offset + unitSize <= static_cast<uint64_t>(fileSize);
  });
  // A chain that ends early or reaches a unit past the file's end covers less than `size`; a size
  // of 0 is always covered.
  return covered >= size;
}

}  // namespace zurn
