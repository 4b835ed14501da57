#include "engine/cfb/stream_map.h"

#include <algorithm>

#include "engine/cfb/compound_file.h"

namespace zurn {
namespace {

constexpr size_t kUnitsAtFirst = 32;

// The mini-stream's regular sectors, walked once from miniStreamStart within
// the FAT budget; walked again only when the tables or the start change.
const std::vector<int32_t>& MiniStreamSectors(CompoundFile& ctx) {
  MiniStreamList& list = ctx.miniStreamSectors;
  if (list.walked && list.start == ctx.miniStreamStart) return list.sectors;
  list.walked = true;
  list.start = ctx.miniStreamStart;
  list.sectors.clear();
  if (ctx.miniStreamStart < 0) return list.sectors;
  // Room for the sectors the root entry says the mini-stream takes, as far
  // as the walk's budget goes.
  if (!ctx.directory.empty()) {
    const uint64_t sectors = (uint64_t{DirEntrySize(ctx.directory[0].bytes)} + kSectorSize - 1) / kSectorSize;
    list.sectors.reserve(static_cast<size_t>(std::min<uint64_t>(sectors, uint64_t{ctx.maxSectors} + 1)));
  }
  ChainWalker walker(ctx);
  ctx.chainSector = ctx.miniStreamStart;
  list.sectors.push_back(ctx.chainSector);
  while (walker.AdvanceFat() == kChainOk) list.sectors.push_back(ctx.chainSector);
  return list.sectors;
}

}  // namespace

StreamMap::StreamMap(int32_t start, bool mini) : mini_(mini), units_{start} {}

uint32_t StreamMap::UnitSize() const { return mini_ ? kMiniSectorSize : kSectorSize; }

uint32_t StreamMap::Budget(const CompoundFile& ctx) const { return mini_ ? ctx.miniFatBytes / 4u : ctx.maxSectors; }

void StreamMap::Reserve(const CompoundFile& ctx, uint64_t size) {
  const uint64_t units = (size + UnitSize() - 1) / UnitSize();
  units_.reserve(static_cast<size_t>(std::min<uint64_t>(units, uint64_t{Budget(ctx)} + 1)));
}

bool StreamMap::Walk(CompoundFile& ctx, uint32_t n) {
  if (ended_) return false;
  const uint32_t budget = Budget(ctx);
  int32_t& cursor = mini_ ? ctx.miniChainSector : ctx.chainSector;
  cursor = units_.back();
  // A map not sized for its stream (Reserve) starts with room for a few
  // units, not one.
  if (n >= units_.capacity() && units_.capacity() < kUnitsAtFirst) {
    units_.reserve(std::min<size_t>(kUnitsAtFirst, size_t{budget} + 1));
  }
  while (units_.size() <= n) {
    if (steps_ >= budget) {
      ended_ = true;
      return false;
    }
    ++steps_;
    if ((mini_ ? AdvanceMiniChain(ctx) : AdvanceFatChain(ctx)) != kChainOk) {
      ended_ = true;
      return false;
    }
    units_.push_back(cursor);
  }
  return true;
}

bool StreamMap::PlaceOf(CompoundFile& ctx, int32_t unit, uint64_t& offset) const {
  if (mini_) return MiniSectorFileOffset(ctx, unit, offset);
  if (unit < 0) return false;
  offset = SectorFileOffset(unit);
  return true;
}

bool MiniSectorFileOffset(CompoundFile& ctx, int32_t mini, uint64_t& offset) {
  if (mini < 0) return false;
  const std::vector<int32_t>& sectors = MiniStreamSectors(ctx);
  const auto index = static_cast<uint32_t>(mini) / kMiniSectorsPerSector;
  if (index >= sectors.size()) return false;
  offset = SectorFileOffset(sectors[index]) + static_cast<uint64_t>(mini % kMiniSectorsPerSector) * kMiniSectorSize;
  return true;
}

}  // namespace zurn
