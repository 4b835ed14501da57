#include "engine/cfb/directory_walk.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"

namespace zurn {
namespace {

constexpr size_t kMostEntriesAtFirst = 8 * kDirEntriesPerSector;

}  // namespace

std::vector<DirEntry> ReadDirectory(CompoundFile& ctx) {
  std::vector<DirEntry> entries;
  // Room for the directories of most documents (a few sectors), so they
  // are not moved again and again as they grow.
  entries.reserve(kMostEntriesAtFirst);
  ChainWalker walker(ctx);
  // A directory never holds a sector twice: coming back to one is a cycle,
  // and going round it again would only list the same entries again.
  std::vector<bool> visited(ctx.maxSectors, false);
  int32_t sector = ctx.dirStart;
  uint32_t index = 0;
  for (;;) {
    if (sector < 0) return entries;
    if (static_cast<uint32_t>(sector) < visited.size()) {
      if (visited[static_cast<uint32_t>(sector)]) return entries;
      visited[static_cast<uint32_t>(sector)] = true;
    }
    const uint64_t sectorOffset = SectorFileOffset(sector);
    for (uint32_t k = 0; k < kDirEntriesPerSector; ++k, ++index) {
      // Read in place at the end of the list.
      DirEntry& entry = entries.emplace_back();
      entry.place = DirEntryPlace{sectorOffset + k * kDirEntrySize, index};
      // An entry cut short by the end of the file is never listed.
      if (CopyOrRead(*ctx.file, entry.place.fileOffset, entry.bytes.data(), kDirEntrySize) !=
          static_cast<int64_t>(kDirEntrySize)) {
        entries.pop_back();
        return entries;
      }
    }
    ctx.chainSector = sector;
    if (walker.AdvanceFat() != kChainOk) return entries;
    sector = ctx.chainSector;
  }
}

bool WalkDirectory(CompoundFile& ctx,
                   const std::function<WalkStep(std::span<const uint8_t>, const DirEntryPlace&)>& visit) {
  // By index: a visitor may write an entry back (WriteDirEntry), never add one.
  for (size_t i = 0; i < ctx.directory.size(); ++i) {
    const DirEntry entry = ctx.directory[i];
    if (visit(entry.bytes, entry.place) == WalkStep::Stop) return true;
  }
  return false;
}

bool WriteDirEntry(CompoundFile& ctx, const DirEntryPlace& place, size_t at, std::span<const uint8_t> bytes) {
  if (at > kDirEntrySize || bytes.size() > kDirEntrySize - at) return false;
  if (!ctx.file->Seek(place.fileOffset + at) ||
      ctx.file->Write(bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) {
    return false;
  }
  if (place.index < ctx.directory.size() && ctx.directory[place.index].place.fileOffset == place.fileOffset) {
    std::copy(bytes.begin(), bytes.end(), ctx.directory[place.index].bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return true;
}

int32_t DirEntryStart(std::span<const uint8_t> entry) { return LoadI32(entry.data() + kDirEntryStart); }

uint32_t DirEntrySize(std::span<const uint8_t> entry) { return LoadU32(entry.data() + kDirEntryStreamSize); }

}  // namespace zurn
