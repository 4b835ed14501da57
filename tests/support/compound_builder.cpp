/*
 * Builds a compound file in memory, with 512-byte sectors and 64-byte mini-sectors, from storages
 * and streams added by path. AddStorage and AddStream record nodes, adding any missing parent
 * storages first. Build lays out the whole file in one pass and records in layout_ where each part
 * went. CompoundLayout's offset helpers use that record to find stream bytes and directory
 * entries, and to patch FAT and mini-FAT slots in a built file. Sector numbers are handed out in
 * this order: FAT, master-index, directory, mini-FAT, mini-stream, then regular streams in the
 * order added. With scattered_ set, each chain is laid out backwards, so a reader must follow the
 * FAT rather than assume consecutive sectors.
 */
#include "tests/support/compound_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>

#include "engine/base/byte_order.h"

namespace zurn::test {
namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kMini = 64;
// 512 bytes / 4 bytes per entry.
constexpr uint32_t kPerSector = 128;  // 32-bit entries per sector
// The header itself holds this many FAT sector numbers; more go to master-index sectors.
constexpr uint32_t kHeaderFatEntries = 109;
// Special chain values, written as unsigned 32-bit patterns by Put32 (kEnd becomes 0xFFFFFFFE).
constexpr int32_t kFree = -1;
constexpr int32_t kEnd = -2;
constexpr int32_t kFatMarker = -3;
constexpr int32_t kMasterMarker = -4;
// Marks an absent sibling or child link in a directory entry.
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

// Ceiling division: Units(513, 512) = 2, Units(512, 512) = 1 and Units(0, 512) = 0.
uint32_t Units(uint64_t bytes, uint32_t unit) { return static_cast<uint32_t>((bytes + unit - 1) / unit); }

// A top-level path such as "a" has the empty parent, which is the root entry's path.
std::string ParentOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The order compound-file readers expect among siblings: shorter names
// first, then by upper-cased name.
bool SiblingLess(const std::string& a, const std::string& b) {
  // Length decides first, so "Z" sorts before "AB".
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    int ca = std::toupper(static_cast<unsigned char>(a[i]));
    int cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  return false;
}

void Put32(std::vector<uint8_t>& file, uint64_t offset, int32_t value) {
  StoreU32(file.data() + offset, static_cast<uint32_t>(value));
}

// Consecutive numbers from `first`, `count` of them.
std::vector<int32_t> Run(int32_t first, uint32_t count) {
  std::vector<int32_t> v(count);
  for (uint32_t i = 0; i < count; ++i) v[i] = first + static_cast<int32_t>(i);
  return v;
}

// Links each listed sector to the next and ends the last with kEnd; for {5, 4, 3} it sets table[5]
// = 4, table[4] = 3 and table[3] = kEnd. An empty list changes nothing.
void Chain(std::vector<int32_t>& table, const std::vector<int32_t>& sectors) {
  for (size_t i = 0; i < sectors.size(); ++i) {
    table[static_cast<size_t>(sectors[i])] = i + 1 < sectors.size() ? sectors[i + 1] : kEnd;
  }
}

}  // namespace

// Linear search by path; an unknown path prints a message and aborts, so a mistyped path stops the
// test at once.
const BuiltEntry& CompoundLayout::Entry(const std::string& path) const {
  for (const auto& e : entries) {
    if (e.path == path) return e;
  }
  std::fprintf(stderr, "compound builder: no entry \"%s\"\n", path.c_str());
  std::abort();
}

// Position pos sits in chain element pos / 512, or pos / 64 for mini streams. A mini-sector m
// lives in mini-stream sector m / 8, at (m % 8) * 64 bytes. For example, pos 130 takes chain
// element 2; if that is mini-sector 10, the byte is in mini-stream sector 1 at 128 + 2. at()
// throws for positions past the chain.
uint64_t CompoundLayout::StreamByteOffset(const BuiltEntry& entry, uint32_t pos) const {
  if (!entry.inMini) return SectorOffset(entry.chain.at(pos / kSector)) + pos % kSector;
  const uint32_t mini = static_cast<uint32_t>(entry.chain.at(pos / kMini));
  return SectorOffset(miniStreamSectors.at(mini / 8)) + (mini % 8) * kMini + pos % kMini;
}

// Four 128-byte entries per directory sector.
uint64_t CompoundLayout::DirEntryOffset(uint32_t index) const {
  return SectorOffset(directorySectors.at(index / 4)) + (index % 4) * 128;
}

void CompoundLayout::SetFatEntry(std::vector<uint8_t>& file, int32_t sector, int32_t next) const {
  const auto s = static_cast<uint32_t>(sector);
  // Sector s's FAT slot is in FAT sector s / 128, at slot s % 128.
  Put32(file, SectorOffset(fatSectors.at(s / kPerSector)) + (s % kPerSector) * 4, next);
}

void CompoundLayout::SetMiniFatEntry(std::vector<uint8_t>& file, int32_t miniSector,
                                     int32_t next) const {
  const auto m = static_cast<uint32_t>(miniSector);
  Put32(file, SectorOffset(miniFatSectors.at(m / kPerSector)) + (m % kPerSector) * 4, next);
}

void SetU32(std::vector<uint8_t>& file, uint64_t offset, uint32_t value) {
  StoreU32(file.data() + offset, value);
}

bool CompoundBuilder::Has(const std::string& path) const {
  return std::any_of(nodes_.begin(), nodes_.end(), [&](const Node& n) { return n.path == path; });
}

// Adds ancestors outermost first, so parents precede children in nodes_; "A/B/c" adds "A", then
// "A/B".
void CompoundBuilder::EnsureParents(const std::string& path) {
  std::string parent = ParentOf(path);
  if (parent.empty() || Has(parent)) return;
  EnsureParents(parent);
  nodes_.push_back({parent, true, {}, Placement::Auto});
}

void CompoundBuilder::AddStorage(const std::string& path) {
  EnsureParents(path);
  if (!Has(path)) nodes_.push_back({path, true, {}, Placement::Auto});
}

void CompoundBuilder::AddStream(const std::string& path, std::vector<uint8_t> bytes,
                                Placement placement) {
  EnsureParents(path);
  nodes_.push_back({path, false, std::move(bytes), placement});
}

std::vector<uint8_t> CompoundBuilder::Build() {
  // Reset, so that Build can be called again on the same builder.
  layout_ = CompoundLayout{};
  auto& entries = layout_.entries;
  // Index 0 is the root entry, with the empty path, so that ParentOf of top-level paths matches
  // it.
  entries.push_back({"", 0, true, false, kEnd, 0, {}});
  for (const auto& n : nodes_) {
    BuiltEntry e;
    e.path = n.path;
    e.index = static_cast<uint32_t>(entries.size());
    e.isStorage = n.isStorage;
    e.size = static_cast<uint32_t>(n.bytes.size());
    // Only streams placed Auto and smaller than miniCutoff_ go to the mini stream; storages never
    // do.
    e.inMini = !n.isStorage && n.placement == Placement::Auto && e.size < miniCutoff_;
    entries.push_back(std::move(e));
  }

  // Mini-sectors, packed in directory order.
  uint32_t miniCount = 0;
  for (auto& e : entries) {
    if (e.isStorage || !e.inMini) continue;
    // Mini chains are numbered on from the previous stream: sizes 100 and 64 get {0, 1} and {2},
    // or {1, 0} when scattered.
    e.chain = Run(static_cast<int32_t>(miniCount), Units(e.size, kMini));
    if (scattered_) std::reverse(e.chain.begin(), e.chain.end());
    miniCount += static_cast<uint32_t>(e.chain.size());
  }
  // Whole sectors of mini stream: 3 mini-sectors = 192 bytes, which rounds up to 1 sector.
  const uint32_t miniStreamSectors = Units(uint64_t{miniCount} * kMini, kSector);
  const uint32_t miniFatSectors = std::max(Units(miniCount, kPerSector), minMiniFatSectors_);
  // The root counts among the entries; the minimums let tests force extra sectors.
  const uint32_t dirSectors = std::max(Units(entries.size(), 4), minDirSectors_);
  uint32_t regularSectors = 0;
  for (const auto& e : entries) {
    if (!e.isStorage && !e.inMini) regularSectors += Units(e.size, kSector);
  }
  const uint32_t content = dirSectors + miniFatSectors + miniStreamSectors + regularSectors;

  // Enough FAT sectors to describe themselves, the master-index sectors and
  // the content.
  uint32_t fatCount = std::max(minFatSectors_, 1u);
  uint32_t masterCount = 0;
  // The FAT must also mark its own sectors and the master-index sectors. With content 200, one FAT
  // sector gives 128 < 201, so two are needed (256 >= 202). Past 109 FAT sectors, each
  // master-index sector lists 127 more.
  for (;;) {
    masterCount = fatCount > kHeaderFatEntries ? Units(fatCount - kHeaderFatEntries, 127) : 0;
    if (uint64_t{fatCount} * kPerSector >= uint64_t{content} + fatCount + masterCount) break;
    ++fatCount;
  }

  int32_t next = 0;
  auto take = [&next](uint32_t count) {
    auto v = Run(next, count);
    next += static_cast<int32_t>(count);
    return v;
  };
  auto takeChain = [&](uint32_t count) {
    auto v = take(count);
    if (scattered_) std::reverse(v.begin(), v.end());
    return v;
  };
  // FAT and master-index sectors are never reversed: they are listed in the header and
  // master-index sectors and marked in the FAT rather than chained.
  layout_.fatSectors = take(fatCount);
  layout_.masterIndexSectors = take(masterCount);
  layout_.directorySectors = takeChain(dirSectors);
  layout_.miniFatSectors = takeChain(miniFatSectors);
  layout_.miniStreamSectors = takeChain(miniStreamSectors);
  for (auto& e : entries) {
    if (!e.isStorage && !e.inMini) e.chain = takeChain(Units(e.size, kSector));
  }
  for (auto& e : entries) {
    if (!e.chain.empty()) e.start = e.chain.front();
  }
  // The root entry carries the mini stream; without one, it keeps kEnd and size 0.
  if (!layout_.miniStreamSectors.empty()) {
    entries[0].start = layout_.miniStreamSectors.front();
    entries[0].size = miniCount * kMini;
    entries[0].chain = layout_.miniStreamSectors;
  }

  // The header fills the first 512 bytes, so the file is one sector longer than the numbered
  // sectors.
  std::vector<uint8_t> file((static_cast<size_t>(next) + 1) * kSector, 0);

  // FAT and mini-FAT.
  std::vector<int32_t> fat(size_t{fatCount} * kPerSector, kFree);
  for (int32_t s : layout_.fatSectors) fat[static_cast<size_t>(s)] = kFatMarker;
  for (int32_t s : layout_.masterIndexSectors) fat[static_cast<size_t>(s)] = kMasterMarker;
  Chain(fat, layout_.directorySectors);
  Chain(fat, layout_.miniFatSectors);
  Chain(fat, layout_.miniStreamSectors);
  std::vector<int32_t> miniFat(size_t{miniFatSectors} * kPerSector, kFree);
  for (const auto& e : entries) {
    // Storages have no data, and the root's mini stream was already chained above.
    if (e.isStorage || e.path.empty()) continue;
    Chain(e.inMini ? miniFat : fat, e.chain);
  }
  // Writes the FAT into its own sectors, one 32-bit slot per sector number.
  for (size_t i = 0; i < fat.size(); ++i) {
    Put32(file, CompoundLayout::SectorOffset(layout_.fatSectors[i / kPerSector]) + (i % kPerSector) * 4,
          fat[i]);
  }
  for (size_t i = 0; i < miniFat.size(); ++i) {
    Put32(file,
          CompoundLayout::SectorOffset(layout_.miniFatSectors[i / kPerSector]) + (i % kPerSector) * 4,
          miniFat[i]);
  }

  // Header and the FAT-sector list (109 entries there, 127 per master-index
  // sector after that, each master-index sector naming the next).
  static constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(kSignature), std::end(kSignature), file.begin());
  StoreU16(file.data() + 24, 0x3E);
  StoreU16(file.data() + 26, 3);
  StoreU16(file.data() + 28, 0xFFFE);
  // Shifts 9 and 6 give 2^9 = 512 and 2^6 = 64, matching kSector and kMini.
  StoreU16(file.data() + 30, 9);
  StoreU16(file.data() + 32, 6);
  Put32(file, 44, static_cast<int32_t>(fatCount));
  Put32(file, 48, layout_.directorySectors.front());
  Put32(file, 56, static_cast<int32_t>(miniCutoff_));
  // kEnd when there are no mini-FAT sectors at all.
  Put32(file, 60, miniFatSectors ? layout_.miniFatSectors.front() : kEnd);
  Put32(file, 64, static_cast<int32_t>(miniFatSectors));
  Put32(file, 68, masterCount ? layout_.masterIndexSectors.front() : kEnd);
  Put32(file, 72, static_cast<int32_t>(masterCount));
  // The first 109 FAT sectors are listed here; unused slots are free.
  for (uint32_t i = 0; i < kHeaderFatEntries; ++i) {
    Put32(file, 76 + 4 * i, i < fatCount ? layout_.fatSectors[i] : kFree);
  }
  // Each master-index sector lists 127 FAT sectors and then links to the next one in slot 127, the
  // last linking to kEnd; 300 FAT sectors need Units(191, 127) = 2 of them.
  for (uint32_t m = 0; m < masterCount; ++m) {
    const uint64_t base = CompoundLayout::SectorOffset(layout_.masterIndexSectors[m]);
    for (uint32_t k = 0; k < 127; ++k) {
      const uint32_t i = kHeaderFatEntries + m * 127 + k;
      Put32(file, base + 4 * k, i < fatCount ? layout_.fatSectors[i] : kFree);
    }
    Put32(file, base + 4 * 127, m + 1 < masterCount ? layout_.masterIndexSectors[m + 1] : kEnd);
  }

  // Directory: flat array in the order added; each storage's children linked
  // through right siblings in name order.
  std::vector<uint32_t> child(entries.size(), kNoEntry), right(entries.size(), kNoEntry);
  for (size_t parent = 0; parent < entries.size(); ++parent) {
    if (!entries[parent].isStorage) continue;
    std::vector<size_t> kids;
    // Starts at 1 so the root is never its own child; top-level paths have parent "" and land
    // under the root.
    for (size_t i = 1; i < entries.size(); ++i) {
      if (ParentOf(entries[i].path) == entries[parent].path) kids.push_back(i);
    }
    std::sort(kids.begin(), kids.end(), [&](size_t a, size_t b) {
      return SiblingLess(LeafOf(entries[a].path), LeafOf(entries[b].path));
    });
    // The first child hangs from the parent, and each child points right to the next, giving one
    // right-leaning chain in SiblingLess order.
    for (size_t k = 0; k < kids.size(); ++k) {
      if (k == 0) child[parent] = static_cast<uint32_t>(kids[k]);
      if (k + 1 < kids.size()) right[kids[k]] = static_cast<uint32_t>(kids[k + 1]);
    }
  }
  // Every slot in the directory sectors, used or not, gets empty left, right and child links.
  for (uint32_t i = 0; i < dirSectors * 4; ++i) {
    uint8_t* d = file.data() + layout_.DirEntryOffset(i);
    StoreU32(d + 68, kNoEntry);
    StoreU32(d + 72, kNoEntry);
    StoreU32(d + 76, kNoEntry);
    if (i >= entries.size()) continue;
    const auto& e = entries[i];
    const std::string name = i == 0 ? "Root Entry" : LeafOf(e.path);
    // Names go in as the low bytes of UTF-16 code units, at most 31 characters. The stored length
    // counts the terminator: "Root Entry" gives (10 + 1) * 2 = 22.
    for (size_t c = 0; c < name.size() && c < 31; ++c) d[2 * c] = static_cast<uint8_t>(name[c]);
    StoreU16(d + 64, static_cast<uint16_t>((std::min<size_t>(name.size(), 31) + 1) * 2));
    // Type 5 marks the root, 1 a storage and 2 a stream.
    d[66] = i == 0 ? 5 : (e.isStorage ? 1 : 2);
    d[67] = 1;  // black
    StoreU32(d + 72, right[i]);
    StoreU32(d + 76, child[i]);
    // Storages other than the root store 0; the root stores the mini stream's first sector.
    StoreU32(d + 116, static_cast<uint32_t>(e.isStorage && i != 0 ? 0 : e.start));
    StoreU32(d + 120, e.size);
  }

  // Stream bytes.
  size_t node = 0;
  // nodes_ and entries from index 1 are in the same order, so node tracks i - 1. Each byte goes
  // through StreamByteOffset, so reversed chains are honoured.
  for (size_t i = 1; i < entries.size(); ++i, ++node) {
    const auto& e = entries[i];
    const auto& bytes = nodes_[node].bytes;
    for (uint32_t pos = 0; pos < bytes.size(); ++pos) {
      file[layout_.StreamByteOffset(e, pos)] = bytes[pos];
    }
  }
  return file;
}

}  // namespace zurn::test
