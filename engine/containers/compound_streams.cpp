#include "engine/containers/compound_streams.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/directory_walk.h"
#include "engine/cfb/entry_name.h"

namespace zurn::containers {
namespace {

using Entry = std::array<uint8_t, kDirEntrySize>;

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr size_t kNameUnits = kDirEntryNameBytes / 2;
// The most bytes one listed path can take: a name of kNameUnits units, each
// at most three bytes in UTF-8, and its '/', at every depth listed.
constexpr size_t kMostPathBytes = CompoundStreams::kMaxDepth * (kNameUnits * 3 + 1);

// How many units of the entry's name may be listed: the count the entry
// declares, at most the field's; the name ends sooner at its first zero.
size_t DeclaredUnits(const Entry& e) {
  return std::min<size_t>(LoadU16(e.data() + kDirEntryNameLength) / 2, kNameUnits);
}

// The name's unit `k` as listed: surrogates and '/' become '_' so a path stays a path.
uint16_t ListedUnit(const Entry& e, size_t k) {
  const uint16_t u = LoadU16(e.data() + 2 * k);
  return (u >= 0xD800 && u <= 0xDFFF) || u == '/' ? '_' : u;
}

// The entry's name in UTF-8, as listed.
std::string NameOf(const Entry& e) {
  const size_t units = DeclaredUnits(e);
  std::string name;
  for (size_t k = 0; k < units && LoadU16(e.data() + 2 * k) != 0; ++k) AppendUtf8(name, ListedUnit(e, k));
  return name;
}

// Whether the entry's listed name is `ascii` (no zero in it), ASCII letters
// folded as BaseNameIs folds them: a unit beyond ASCII is never equal, as
// its UTF-8 bytes never are, and a zero unit ends the name, so it is never
// equal either. Compared in place, mostly on the first unit: the readers ask
// this of every entry of every compound file.
bool ListedNameIs(const Entry& e, std::string_view ascii) {
  const size_t units = DeclaredUnits(e);
  if (ascii.size() > units) return false;
  for (size_t k = 0; k < ascii.size(); ++k) {
    if (FoldedUnit(ListedUnit(e, k)) != FoldedUnit(static_cast<uint8_t>(ascii[k]))) return false;
  }
  return ascii.size() == units || LoadU16(e.data() + 2 * ascii.size()) == 0;
}

// The same for any of `names` (none of them empty). Most entries differ from
// every name in their first unit, which is all that is looked at then.
bool ListedNameIsOneOf(const Entry& e, std::initializer_list<std::string_view> names) {
  if (DeclaredUnits(e) == 0) return false;
  const char16_t first = FoldedUnit(ListedUnit(e, 0));
  for (std::string_view name : names) {
    if (first == FoldedUnit(static_cast<uint8_t>(name[0])) && ListedNameIs(e, name)) return true;
  }
  return false;
}

// Whether the entry's listed name starts with `ascii` (no zero in it), compared exactly.
bool ListedNameStartsWith(const Entry& e, std::string_view ascii) {
  if (ascii.size() > DeclaredUnits(e)) return false;
  for (size_t k = 0; k < ascii.size(); ++k) {
    if (ListedUnit(e, k) != static_cast<uint8_t>(ascii[k])) return false;
  }
  return true;
}

// A listed path: the parent's, then the name; under a storage whose path is
// empty (the root, or storages with empty names) the name alone.
std::string Joined(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

}  // namespace

CompoundStreams::CompoundStreams(FileIO& file) : ctx_(file, noViruses_, flags_) {
  if (!file.Seek(0) || ReadCompoundHeader(ctx_) != CheckResult::NotChecked) return;
  if (LoadCompoundTables(ctx_) != 0) return;
  Open();
}

CompoundStreams::CompoundStreams(FileIO& file, CompoundFile& loaded) : ctx_(file, noViruses_, flags_) {
  AdoptCompoundTables(ctx_, loaded);
  if (ctx_.tablesLoaded) Open();
}

void CompoundStreams::Open() {
  // The directory as read with the tables.
  const std::vector<DirEntry>& entries = ctx_.directory;
  if (entries.empty()) return;
  ctx_.miniStreamStart = DirEntryStart(entries[0].bytes);
  opened_ = true;
}

const std::vector<CompoundStream>& CompoundStreams::streams() {
  ListStreams();
  return streams_;
}

bool CompoundStreams::complete() {
  if (ListedInFull()) return true;
  ListStreams();
  return complete_;
}

bool CompoundStreams::ListedInFull() const {
  return ctx_.directory.size() <= kMaxPathBytes / kMostPathBytes;
}

bool CompoundStreams::MayListStream(std::initializer_list<std::string_view> names) const {
  if (!opened_) return false;
  if (!ListedInFull()) return true;
  for (const DirEntry& entry : ctx_.directory) {
    if (entry.bytes[kDirEntryType] == kDirTypeStream && ListedNameIsOneOf(entry.bytes, names)) return true;
  }
  return false;
}

bool CompoundStreams::MayListStorageStartingWith(std::string_view prefix) const {
  if (!opened_) return false;
  if (!ListedInFull()) return true;
  return std::any_of(ctx_.directory.begin(), ctx_.directory.end(), [&](const DirEntry& entry) {
    return entry.bytes[kDirEntryType] == kDirTypeStorage && ListedNameStartsWith(entry.bytes, prefix);
  });
}

template <typename Visit>
void CompoundStreams::WalkTree(Visit&& visit) const {
  const std::vector<DirEntry>& entries = ctx_.directory;
  // Depth-first from the root; every entry is taken once, whatever links to
  // it. Storages are numbered as they are entered, the root 0.
  std::vector<bool> taken(entries.size(), false);
  taken[0] = true;
  size_t storages = 1;
  struct Pending {
    uint32_t id;
    size_t parent;  // the storage's number
    size_t depth;
  };
  std::vector<Pending> pending{{LoadU32(entries[0].bytes.data() + kDirEntryChild), 0, 0}};
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    if (p.id == kNoDirEntry || p.id >= entries.size() || taken[p.id]) continue;
    taken[p.id] = true;
    const Entry& e = entries[p.id].bytes;
    // Siblings share the parent; right is pushed first so left comes out first.
    pending.push_back({LoadU32(e.data() + kDirEntryRight), p.parent, p.depth});
    pending.push_back({LoadU32(e.data() + kDirEntryLeft), p.parent, p.depth});
    const bool entered = e[kDirEntryType] == kDirTypeStorage && p.depth + 1 < kMaxDepth;
    if (!visit(e, p.parent, entered)) return;
    if (entered) pending.push_back({LoadU32(e.data() + kDirEntryChild), storages++, p.depth + 1});
  }
}

void CompoundStreams::ListStreams() {
  if (listed_ || !opened_) return;
  listed_ = true;
  // Each storage's path is kept once, by its number.
  std::vector<std::string> storagePaths{""};
  size_t pathBytes = 0;
  WalkTree([&](const Entry& e, size_t parent, bool entered) {
    std::string path = Joined(storagePaths[parent], NameOf(e));
    pathBytes += path.size();
    if (pathBytes > kMaxPathBytes) {
      complete_ = false;
      return false;
    }
    if (e[kDirEntryType] == kDirTypeStream) {
      streams_.push_back({std::move(path), DirEntryStart(e), DirEntrySize(e)});
    } else if (entered) {
      storagePaths.push_back(std::move(path));
    }
    return true;
  });
}

std::vector<CompoundStream> CompoundStreams::StreamsNamed(std::initializer_list<std::string_view> names) {
  std::vector<CompoundStream> named;
  if (!MayListStream(names)) return named;
  if (!ListedInFull()) {
    for (const CompoundStream& s : streams()) {
      if (std::any_of(names.begin(), names.end(), [&](std::string_view name) { return BaseNameIs(s.path, name); })) {
        named.push_back(s);
      }
    }
    return named;
  }
  // The same walk as the listing's, with no path built but those of the
  // streams found: each storage is kept as its entry and its parent's number.
  struct Storage {
    const Entry* entry;
    size_t parent;
  };
  std::vector<Storage> storages{{nullptr, 0}};
  WalkTree([&](const Entry& e, size_t parent, bool entered) {
    if (e[kDirEntryType] == kDirTypeStream && ListedNameIsOneOf(e, names)) {
      std::vector<const Entry*> above;
      for (size_t at = parent; at != 0; at = storages[at].parent) above.push_back(storages[at].entry);
      std::string path;
      for (auto it = above.rbegin(); it != above.rend(); ++it) path = Joined(path, NameOf(**it));
      named.push_back({Joined(path, NameOf(e)), DirEntryStart(e), DirEntrySize(e)});
    } else if (entered) {
      storages.push_back({&e, parent});
    }
    return true;
  });
  return named;
}

CompoundStreams::~CompoundStreams() { FreeCompoundTables(ctx_); }

bool CompoundStreams::Read(const CompoundStream& stream, size_t limit, std::vector<uint8_t>& out) {
  if (!opened_) return false;
  const bool read = ReadWholeStream(ctx_, stream.start, stream.size, limit, out);
  return read && out.size() >= std::min<size_t>(stream.size, limit);
}

void CompoundStreams::Keep(const CompoundStream& stream) {
  if (kept_ && keptStart_ == stream.start && keptSize_ == stream.size) return;
  kept_ = true;
  keptStart_ = stream.start;
  keptSize_ = stream.size;
  keptSectors_.clear();
  keptRunEnds_.clear();
  keptBytes_.clear();
  if (ctx_.miniCutoff > stream.size) {
    ReadWholeStream(ctx_, stream.start, stream.size, stream.size, keptBytes_);  // below the cutoff: small
    return;
  }
  // The chain, at most as many sectors as the stream needs (and the walk's
  // budget allows).
  const uint64_t needed = (uint64_t{stream.size} + kSectorSize - 1) / kSectorSize;
  keptSectors_.reserve(static_cast<size_t>(std::min<uint64_t>(needed, uint64_t{ctx_.maxSectors} + 1)));
  ChainWalker walker(ctx_);
  ctx_.chainSector = stream.start;
  while (keptSectors_.size() < needed && ctx_.chainSector >= 0) {
    keptSectors_.push_back(ctx_.chainSector);
    if (walker.AdvanceFat() != kChainOk) break;
  }
  // The runs, from the last sector back.
  keptRunEnds_.resize(keptSectors_.size());
  for (size_t k = keptSectors_.size(); k-- > 0;) {
    const bool runsOn = k + 1 < keptSectors_.size() && keptSectors_[k + 1] == keptSectors_[k] + 1;
    keptRunEnds_[k] = runsOn ? keptRunEnds_[k + 1] : static_cast<uint32_t>(k);
  }
}

size_t CompoundStreams::ReadAt(const CompoundStream& stream, uint64_t offset, size_t count, uint8_t* out) {
  if (!opened_ || offset >= stream.size) return 0;
  count = static_cast<size_t>(std::min<uint64_t>(count, stream.size - offset));
  Keep(stream);
  if (ctx_.miniCutoff > stream.size) {
    if (offset >= keptBytes_.size()) return 0;
    const size_t n = std::min<size_t>(count, keptBytes_.size() - offset);
    std::copy_n(keptBytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out);
    return n;
  }
  size_t filled = 0;
  while (filled < count) {
    const uint64_t at = offset + filled;
    const uint64_t index = at / kSectorSize;
    if (index >= keptSectors_.size()) break;
    // Sectors that follow each other in the file are read in one go.
    const uint64_t last = keptRunEnds_[index];
    const size_t within = static_cast<size_t>(at % kSectorSize);
    const size_t piece = static_cast<size_t>(
        std::min<uint64_t>((last - index + 1) * kSectorSize - within, count - filled));
    const int64_t got = ctx_.file->Seek(SectorFileOffset(keptSectors_[index]) + within)
                            ? ctx_.file->Read(out + filled, piece)
                            : -1;
    filled += static_cast<size_t>(std::max<int64_t>(got, 0));
    if (got != static_cast<int64_t>(piece)) break;
  }
  return filled;
}

std::span<const uint8_t> CompoundStreams::InPlace(const CompoundStream& stream, uint64_t offset) {
  if (!opened_ || offset >= stream.size || ctx_.miniCutoff > stream.size) return {};
  Keep(stream);
  const uint64_t index = offset / kSectorSize;
  if (index >= keptSectors_.size()) return {};
  const uint64_t within = offset % kSectorSize;
  const uint64_t at = SectorFileOffset(keptSectors_[index]) + within;
  const uint64_t run = (keptRunEnds_[index] - index + 1) * kSectorSize - within;
  auto length = static_cast<size_t>(std::min<uint64_t>(run, stream.size - offset));
  if (ctx_.file->Peek(at, 1) == nullptr) return {};
  // The file's memory may end inside the run (a file larger than the part
  // held, or cut short): the run is halved until what is held remains, so a
  // walk still goes on in place, in fewer steps than the run has sectors.
  for (; length > 0; length /= 2) {
    if (const uint8_t* bytes = ctx_.file->Peek(at, length)) return {bytes, length};
  }
  return {};
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool BaseNameIs(const std::string& path, std::string_view name) {
  const size_t slash = path.rfind('/');
  const std::string_view base = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  auto fold = [](char c) { return FoldedUnit(static_cast<uint8_t>(c)); };
  return base.size() == name.size() && std::equal(base.begin(), base.end(), name.begin(),
                                                  [&](char a, char b) { return fold(a) == fold(b); });
}

}  // namespace zurn::containers
