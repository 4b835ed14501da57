#include "engine/cfb/compound_file.h"

#include <algorithm>
#include <array>

#include "engine/base/byte_order.h"
#include "engine/cfb/directory_walk.h"

namespace zurn {
namespace {

// Reads exactly `count` bytes at `offset`: false on a failed seek, a failed
// read or a read cut short by the end of the file.
enum class ReadOutcome { Ok, Error, Short };
ReadOutcome ReadExact(FileIO& file, uint64_t offset, uint8_t* buffer, size_t count) {
  const int64_t got = CopyOrRead(file, offset, buffer, count);
  if (got < 0) return ReadOutcome::Error;
  return static_cast<size_t>(got) == count ? ReadOutcome::Ok : ReadOutcome::Short;
}

void LoadEntries(const uint8_t* bytes, size_t count, int32_t* out) {
  for (size_t i = 0; i < count; ++i) out[i] = LoadI32(bytes + 4 * i);
}

// Fills fatSectorList: the header's 109 entries, then 127 entries from each
// master-index sector, whose 128th entry names the next one. The walk is
// bounded by the entries still missing (at most 126 passes).
int16_t LoadFatSectorList(CompoundFile& ctx) {
  const uint32_t count = ctx.fatSectorCount;
  ctx.fatSectorList.assign(count + 1, -1);
  std::array<uint8_t, kSectorSize> sector{};

  const uint32_t first = std::min(count, kHeaderFatListEntries);
  switch (ReadExact(*ctx.file, kHeaderFatList, sector.data(), first * 4)) {
    case ReadOutcome::Error: return -1;
    case ReadOutcome::Short: return -5;
    case ReadOutcome::Ok: break;
  }
  LoadEntries(sector.data(), first, ctx.fatSectorList.data());

  uint32_t have = first;
  int32_t masterSector = ctx.masterIndexStart;
  while (have < count) {
    const uint32_t missing = count - have;
    const uint32_t take = std::min(missing, kChainEntriesPerSector);
    if (masterSector < 0) return -5;  // the master-index chain ends too early
    switch (ReadExact(*ctx.file, SectorFileOffset(masterSector), sector.data(), take * 4)) {
      case ReadOutcome::Error: return -1;
      case ReadOutcome::Short: return -5;
      case ReadOutcome::Ok: break;
    }
    // take <= missing, so the entries land inside the list (room count + 1).
    LoadEntries(sector.data(), take, ctx.fatSectorList.data() + have);
    if (missing >= kChainEntriesPerSector) {
      masterSector = ctx.fatSectorList[have + kChainEntriesPerSector - 1];
      have += kChainEntriesPerSector - 1;
    } else {
      have += missing;
    }
  }
  return 0;
}

// Measures the mini-FAT's chain, then reads it. A chain longer than 127
// sectors does not fit the 16-bit byte count and is refused.
int16_t LoadMiniFat(CompoundFile& ctx) {
  ctx.miniFat.clear();
  ctx.miniFatBytes = 0;
  // Every negative value is the end of a chain: no sector holds a mini-FAT.
  if (ctx.miniFatStart < 0) return 0;

  uint32_t sectors = 1;
  {
    ChainWalker walker(ctx);
    ctx.chainSector = ctx.miniFatStart;
    while (walker.AdvanceFat() == kChainOk) {
      if (++sectors > kMaxMiniFatSectors) return -5;
    }
  }

  std::vector<int32_t> table(sectors * kChainEntriesPerSector, -1);
  std::array<uint8_t, kSectorSize> sector{};
  ChainWalker walker(ctx);
  ctx.chainSector = ctx.miniFatStart;
  for (uint32_t i = 0; i < sectors; ++i) {
    if (ReadExact(*ctx.file, SectorFileOffset(ctx.chainSector), sector.data(), kSectorSize) !=
        ReadOutcome::Ok) {
      return -5;
    }
    LoadEntries(sector.data(), kChainEntriesPerSector, table.data() + i * kChainEntriesPerSector);
    if (walker.AdvanceFat() != kChainOk) break;
  }
  ctx.miniFat = std::move(table);
  ctx.miniFatBytes = static_cast<uint16_t>(sectors * kSectorSize);
  return 0;
}

}  // namespace

CheckResult ParseCompoundHeader(std::span<const uint8_t> bytes, CompoundHeader& out) {
  if (!StartsAsCompoundFile(bytes)) {
    return CheckResult::NotCompound;
  }
  // The signature matches but the rest was never read: not judged on it.
  if (bytes.size() < kCompoundHeaderSize) return CheckResult::Damaged;
  const uint8_t* p = bytes.data();
  const uint16_t fatSectors = LoadU16(p + kHeaderFatSectorCount);
  if (fatSectors == 0 || fatSectors > kMaxFatSectors) return CheckResult::Damaged;
  const int32_t dirStart = LoadI32(p + kHeaderDirStart);
  if (dirStart < 0) return CheckResult::Damaged;
  out.fatSectorCount = fatSectors;
  out.dirStart = dirStart;
  out.miniCutoff = LoadU32(p + kHeaderMiniCutoff);
  out.miniFatStart = LoadI32(p + kHeaderMiniFatStart);
  out.masterIndexStart = LoadI32(p + kHeaderMasterIndexStart);
  return CheckResult::NotChecked;
}

CheckResult ReadCompoundHeader(CompoundFile& ctx) {
  std::array<uint8_t, kCompoundHeaderSize> bytes{};
  int64_t got = ctx.file->Read(bytes.data(), bytes.size());
  if (got < 0) return CheckResult::FileError;
  CompoundHeader header;
  CheckResult r = ParseCompoundHeader(std::span(bytes.data(), static_cast<size_t>(got)), header);
  if (r != CheckResult::NotChecked) return r;
  ctx.fatSectorCount = header.fatSectorCount;
  ctx.dirStart = header.dirStart;
  ctx.miniCutoff = header.miniCutoff;
  ctx.miniFatStart = header.miniFatStart;
  ctx.masterIndexStart = header.masterIndexStart;
  return CheckResult::NotChecked;
}

int16_t LoadCompoundTables(CompoundFile& ctx) {
  ctx.cachedFatIndex = -1;
  ctx.miniStreamSectors = {};
  ctx.addressedStream.reset();
  const int64_t size = ctx.file->Size();
  if (size < 0) return -1;
  ctx.maxSectors = static_cast<uint32_t>(
      std::min<uint64_t>(static_cast<uint64_t>(size) / kSectorSize + 1, UINT32_MAX));
  if (int16_t r = LoadFatSectorList(ctx); r != 0) return r;
  if (int16_t r = LoadMiniFat(ctx); r != 0) return r;
  ctx.directory = ReadDirectory(ctx);
  ctx.tablesLoaded = true;
  return 0;
}

void FreeCompoundTables(CompoundFile& ctx) {
  std::vector<int32_t>().swap(ctx.fatSectorList);
  std::vector<int32_t>().swap(ctx.miniFat);
  std::vector<DirEntry>().swap(ctx.directory);
  ctx.miniStreamSectors = {};
  ctx.addressedStream.reset();
  ctx.miniFatBytes = 0;
  ctx.maxSectors = 0;
  ctx.cachedFatIndex = -1;
  ctx.tablesLoaded = false;
}

void AdoptCompoundTables(CompoundFile& to, CompoundFile& from) {
  FreeCompoundTables(to);
  to.dirStart = from.dirStart;
  to.masterIndexStart = from.masterIndexStart;
  to.fatSectorCount = from.fatSectorCount;
  to.miniCutoff = from.miniCutoff;
  to.miniFatStart = from.miniFatStart;
  to.fatSectorList = std::move(from.fatSectorList);
  to.miniFat = std::move(from.miniFat);
  to.miniFatBytes = from.miniFatBytes;
  to.maxSectors = from.maxSectors;
  to.miniStreamStart = from.miniStreamStart;
  to.directory = std::move(from.directory);
  to.miniStreamSectors = std::move(from.miniStreamSectors);
  to.tablesLoaded = from.tablesLoaded;
  FreeCompoundTables(from);
}

bool CacheFatSector(CompoundFile& ctx, uint32_t index) {
  ctx.cachedFatIndex = -1;
  const int32_t fatSector = ctx.fatSectorList[index];
  if (fatSector < 0 ||
      ReadExact(*ctx.file, SectorFileOffset(fatSector), ctx.fatSectorBuffer.data(), kSectorSize) != ReadOutcome::Ok) {
    return false;
  }
  ctx.cachedFatIndex = static_cast<int32_t>(index);
  return true;
}

}  // namespace zurn
