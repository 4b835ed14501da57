#include "engine/directory_walk.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/byte_order.h"
#include "engine/compound_file.h"

namespace zurn {

bool WalkDirectory(ScanContext& ctx,
                   const std::function<WalkStep(std::span<const uint8_t>, const DirEntryPlace&)>& visit) {
  constexpr uint32_t kEntriesPerSector = kSectorSize / kDirEntrySize;
  ChainWalker walker(ctx);
  // A directory never holds a sector twice: coming back to one is a cycle,
  // and going round it again would only judge the same entries again.
  std::vector<bool> visited(ctx.maxSectors, false);
  int32_t sector = ctx.dirStart;
  uint32_t index = 0;
  for (;;) {
    if (sector < 0) return false;
    if (static_cast<uint32_t>(sector) < visited.size()) {
      if (visited[static_cast<uint32_t>(sector)]) return false;
      visited[static_cast<uint32_t>(sector)] = true;
    }
    const uint64_t sectorOffset = SectorFileOffset(sector);
    for (uint32_t k = 0; k < kEntriesPerSector; ++k, ++index) {
      const uint64_t offset = sectorOffset + k * kDirEntrySize;
      uint8_t* slot = ctx.scanBuffer.data();
      // An entry cut short by the end of the file is never judged.
      if (!ctx.file->Seek(offset) ||
          ctx.file->Read(slot, kDirEntrySize) != static_cast<int64_t>(kDirEntrySize)) {
        return false;
      }
      std::array<uint8_t, kDirEntrySize> entry;
      std::copy_n(slot, kDirEntrySize, entry.begin());
      if (visit(entry, DirEntryPlace{offset, index}) == WalkStep::Stop) return true;
    }
    // The visitor may have moved the cursor: the walk keeps its own place.
    ctx.chainSector = sector;
    if (walker.AdvanceFat() != kChainOk) return false;
    sector = ctx.chainSector;
  }
}

int32_t DirEntryStart(std::span<const uint8_t> entry) {
  return LoadI32(entry.data() + kDirEntryStartOffset);
}

uint32_t DirEntrySize(std::span<const uint8_t> entry) {
  return LoadU32(entry.data() + kDirEntrySizeOffset);
}

}  // namespace zurn
