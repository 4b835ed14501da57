#include "engine/vba/vba_project_reader.h"

#include <algorithm>

#include "engine/base/byte_order.h"
#include "engine/cfb/directory_walk.h"
#include "engine/cfb/entry_name.h"
#include "engine/cfb/stream_io.h"
#include "engine/vba/vba_decompression.h"

namespace zurn {
namespace {

using Entry = std::array<uint8_t, kDirEntrySize>;

uint8_t TypeOf(const Entry& e) { return e[kDirEntryType]; }

// Compound-file names compare without regard to case.
bool NameIs(const Entry& e, std::string_view ascii) { return EntryNameIs(DeclaredName(e), ascii, NameCase::Folded); }

// The children of storage `parent`: its red-black tree walked from the child
// link over the left and right links, each entry at most once. `spend` is
// asked for each entry; the walk ends (false) when it says no.
template <typename Spend>
bool ChildrenOf(const std::vector<DirEntry>& entries, uint32_t parent, std::vector<uint32_t>& children, Spend&& spend) {
  children.clear();
  std::vector<bool> seen(entries.size(), false);
  std::vector<uint32_t> pending{LoadU32(entries[parent].bytes.data() + kDirEntryChild)};
  while (!pending.empty()) {
    const uint32_t id = pending.back();
    pending.pop_back();
    if (id == kNoDirEntry || id >= entries.size() || seen[id]) continue;
    if (!spend()) return false;
    seen[id] = true;
    children.push_back(id);
    pending.push_back(LoadU32(entries[id].bytes.data() + kDirEntryLeft));
    pending.push_back(LoadU32(entries[id].bytes.data() + kDirEntryRight));
  }
  return true;
}

// The storage's child streams by name with ASCII letters folded; where two
// names fold alike the first in walk order is kept. Looking names up here
// keeps a dir stream listing thousands of modules from walking every child
// for each of them. The names are held folded in place, sorted once, and
// looked up by halving: an entry's name has at most 32 units, so a name
// looked up needs no string of its own either.
class ChildStreams {
 public:
  ChildStreams(const std::vector<DirEntry>& entries, const std::vector<uint32_t>& children) {
    byName_.reserve(children.size());
    for (uint32_t id : children) {
      if (TypeOf(entries[id].bytes) != kDirTypeStream) continue;
      const std::span<const uint8_t> name = DeclaredName(entries[id].bytes);
      // Filled in place: the key is most of the record's 80 bytes.
      Named& named = byName_.emplace_back();
      named.order = static_cast<uint32_t>(byName_.size() - 1);
      named.entry = &entries[id].bytes;
      for (size_t at = 0; at + 1 < name.size(); at += 2) {
        const auto unit = static_cast<char16_t>(LoadU16(name.data() + at));
        if (unit == 0) break;
        named.key.units[named.key.size++] = FoldedUnit(unit);
      }
    }
    // Names that fold alike stay in walk order: a lookup finds the first.
    std::sort(byName_.begin(), byName_.end(), [](const Named& a, const Named& b) {
      return a.key < b.key || (a.key == b.key && a.order < b.order);
    });
  }

  template <typename Unit>
  const Entry* Find(std::span<const Unit> name) const {
    Key key;
    for (Unit u : name) {
      const auto unit = static_cast<char16_t>(u);
      if (unit == 0) break;
      // Longer than any entry's name can be: nothing holds it.
      if (key.size == key.units.size()) return nullptr;
      key.units[key.size++] = FoldedUnit(unit);
    }
    const auto it = std::lower_bound(byName_.begin(), byName_.end(), key,
                                     [](const Named& n, const Key& k) { return n.key < k; });
    return it != byName_.end() && it->key == key ? it->entry : nullptr;
  }
  const Entry* Find(std::string_view ascii) const {
    return Find(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ascii.data()), ascii.size()));
  }

 private:
  // A name's units up to its first zero, ASCII letters raised.
  struct Key {
    std::array<char16_t, kDirEntryNameBytes / 2> units{};
    uint8_t size = 0;
    bool operator==(const Key& other) const {
      return size == other.size && std::equal(units.begin(), units.begin() + size, other.units.begin());
    }
    bool operator<(const Key& other) const {
      return std::lexicographical_compare(units.begin(), units.begin() + size, other.units.begin(),
                                          other.units.begin() + other.size);
    }
  };
  struct Named {
    Key key;
    uint32_t order = 0;  // place in walk order
    const Entry* entry = nullptr;
  };

  std::vector<Named> byName_;
};

}  // namespace

uint64_t ProjectWorkBudget(uint64_t fileSize) {
  return kProjectWorkFloor + kProjectWorkPerFileByte * fileSize;
}

std::span<const uint8_t> VbaModuleView::Source() {
  if (!decompressed_) {
    decompressed_ = true;
    reader_.DecompressSource(stored, entry.sourceOffset);
  }
  return reader_.text_;
}

std::unique_ptr<VbaProjectReader::Buffers>& VbaProjectReader::SpareBuffers() {
  thread_local std::unique_ptr<Buffers> spare;
  return spare;
}

VbaProjectReader::VbaProjectReader(ScanContext& ctx)
    : ctx_(ctx),
      entries_(ctx.directory),
      buffers_(SpareBuffers() ? std::move(SpareBuffers()) : std::make_unique<Buffers>()),
      stored_(buffers_->stored),
      text_(buffers_->text) {
  const int64_t fileSize = ctx_.file->Size();
  budget_ = ProjectWorkBudget(fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0);
  workLeft_ = budget_;
}

VbaProjectReader::~VbaProjectReader() {
  // What a large document grew is freed, not kept for the rest of the run.
  constexpr size_t kMostKept = size_t{1} << 20;
  if (stored_.capacity() > kMostKept || text_.capacity() > kMostKept) return;
  std::unique_ptr<Buffers>& spare = SpareBuffers();
  if (!spare) spare = std::move(buffers_);
}

bool VbaProjectReader::HasStream(std::string_view name) const {
  for (const DirEntry& e : entries_) {
    if (TypeOf(e.bytes) == kDirTypeStream && NameIs(e.bytes, name)) return true;
  }
  return false;
}

bool VbaProjectReader::ChainCovers(int32_t start, uint32_t size) { return StreamCovers(ctx_, start, size); }

bool VbaProjectReader::Spend(uint64_t bytes) {
  if (bytes > workLeft_) {
    workLeft_ = 0;
    exhausted_ = true;
    return false;
  }
  workLeft_ -= bytes;
  return true;
}

bool VbaProjectReader::ReadWithin(int32_t start, uint32_t size, size_t limit, std::vector<uint8_t>& out) {
  // Never read past what is left; a stream the budget cuts is not searched.
  const int64_t fileSize = ctx_.file->Size();
  const uint64_t wanted = std::min<uint64_t>({size, limit, fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0});
  if (wanted > workLeft_) return Spend(wanted);
  const bool read = ReadWholeStream(ctx_, start, size, limit, out);
  Spend(out.size());
  return read;
}

void VbaProjectReader::DecompressSource(std::span<const uint8_t> stored, uint32_t offset) {
  text_.clear();
  if (offset >= stored.size()) return;
  const size_t most = static_cast<size_t>(std::min<uint64_t>(kMaxModuleSourceBytes, workLeft_));
  const DecompressStatus status = DecompressContainer(stored.subspan(offset), most, text_);
  // Source the budget cut short is not searched: the search ends unfinished.
  if (status == DecompressStatus::TooLarge && most < kMaxModuleSourceBytes) {
    text_.clear();
    Spend(workLeft_ + 1);
    return;
  }
  Spend(text_.size());
}

const std::vector<VbaModuleEntry>* VbaProjectReader::DirModules(int32_t start, uint32_t size) {
  const StreamKey key{start, size};
  if (const auto it = dirModules_.find(key); it != dirModules_.end()) return &it->second;
  if (!ReadWithin(start, size, kMaxProjectStreamBytes, stored_)) return nullptr;
  // A dir stream cut short still names the modules recorded before the cut.
  const size_t most = static_cast<size_t>(std::min<uint64_t>(kMaxDirTextBytes, workLeft_));
  if (DecompressContainer(stored_, most, text_) == DecompressStatus::TooLarge && most < kMaxDirTextBytes) {
    Spend(workLeft_ + 1);
    return nullptr;
  }
  if (!Spend(text_.size())) return nullptr;
  ParseDirStream(text_, dirScratch_);
  // The lists kept are bounded; a dir stream beyond them is decompressed again
  // when it is named again (and its work counted again).
  constexpr size_t kMostKept = 1 << 16;
  if (dirModulesKept_ + dirScratch_.size() > kMostKept) return &dirScratch_;
  dirModulesKept_ += dirScratch_.size();
  return &dirModules_.emplace(key, std::move(dirScratch_)).first->second;
}

size_t VbaProjectReader::ForEachModule(const std::function<bool(VbaModuleView&)>& visit) {
  size_t count = 0;
  for (uint32_t id = 0; id < entries_.size(); ++id) {
    if (TypeOf(entries_[id].bytes) != kDirTypeStorage || !NameIs(entries_[id].bytes, "VBA")) continue;
    if (!VisitProject(id, visit, count)) break;
  }
  return count;
}

bool VbaProjectReader::VisitProject(uint32_t storage, const std::function<bool(VbaModuleView&)>& visit,
                                    size_t& count) {
  // Storages sharing one child link share every stream: the first visit saw them all.
  if (!childRootsVisited_.insert(LoadU32(entries_[storage].bytes.data() + kDirEntryChild)).second) return true;
  std::vector<uint32_t> children;
  if (!ChildrenOf(entries_, storage, children, [&] { return Spend(kDirEntrySize); })) return false;
  const ChildStreams streams(entries_, children);
  const Entry* dir = streams.Find("dir");
  if (dir == nullptr) return true;

  // [MS-OVBA] 2.3.4.1: the version word follows the 0x61CC reserved word.
  uint16_t version = 0;
  if (const Entry* project = streams.Find("_VBA_PROJECT")) {
    if (ReadWithin(DirEntryStart(*project), DirEntrySize(*project), 4, stored_) && stored_.size() >= 4) {
      version = LoadU16(stored_.data() + 2);
    }
  }
  if (exhausted_) return false;

  const std::vector<VbaModuleEntry>* listed = DirModules(DirEntryStart(*dir), DirEntrySize(*dir));
  if (exhausted_) return false;
  if (listed == nullptr) return true;
  // The list may be the reader's scratch copy, which a later dir stream replaces.
  const std::vector<VbaModuleEntry> scratch = listed == &dirScratch_ ? dirScratch_ : std::vector<VbaModuleEntry>{};
  const std::vector<VbaModuleEntry>& modules = listed == &dirScratch_ ? scratch : *listed;

  for (const VbaModuleEntry& module : modules) {
    if (!Spend(kDirEntrySize)) return false;
    const Entry* stream = module.streamNameUnicode.empty()
                              ? streams.Find(std::span<const uint8_t>(module.streamName))
                              : streams.Find(std::span<const uint16_t>(module.streamNameUnicode));
    if (stream == nullptr) continue;
    const int32_t start = DirEntryStart(*stream);
    const uint32_t size = DirEntrySize(*stream);
    // The same bytes searched again cannot give another answer.
    if (sourcesVisited_.contains({start, size, module.sourceOffset})) continue;
    if (!ReadWithin(start, size, kMaxProjectStreamBytes, stored_)) {
      if (exhausted_) return false;
      continue;
    }
    sourcesVisited_.insert({start, size, module.sourceOffset});
    const bool seen = !streamsVisited_.insert({start, size}).second;
    ++count;
    VbaModuleView view(module, start, size, stored_, version, seen, *this);
    if (!visit(view)) return false;
    if (exhausted_) return false;
  }
  return true;
}

}  // namespace zurn
