#pragma once
// Reads the VBA projects of a compound file by their published layout
// ([MS-OVBA] 2.2, 2.3.4.2): every storage "VBA" holding a "dir" stream,
// wherever it lies in the directory tree (under "_VBA_PROJECT_CUR", "Macros",
// a template's or an add-in's storage), whatever program version wrote it.
// The "dir" stream is decompressed, its module records listed, and each
// module stream read whole through its chain. Needs the compound tables
// loaded and miniStreamStart set, as the document check leaves them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/cfb/compound_file.h"
#include "engine/search/scan_context.h"
#include "engine/vba/vba_dir_stream.h"

namespace zurn {

// Bounds on what one reader holds in memory.
inline constexpr size_t kMaxProjectStreamBytes = size_t{64} << 20;  // a dir or module stream
inline constexpr size_t kMaxDirTextBytes = size_t{1} << 20;         // the decompressed dir stream
inline constexpr size_t kMaxModuleSourceBytes = size_t{16} << 20;   // one module's source text

// The work one reader may do for a document, in bytes: what it reads of
// streams, what it decompresses, and 128 for each directory entry or module
// record it looks at. Real projects need a few times their file's size; a
// directory that names the same bytes over and over needs far more.
inline constexpr uint64_t kProjectWorkFloor = uint64_t{64} << 20;
inline constexpr uint64_t kProjectWorkPerFileByte = 16;
uint64_t ProjectWorkBudget(uint64_t fileSize);

class VbaProjectReader;

// One module as the reader hands it to a visitor; valid during the visit.
class VbaModuleView {
 public:
  const VbaModuleEntry& entry;
  int32_t start;                    // the module stream's first sector or mini-sector
  uint32_t size;                    // its size as its directory entry gives it
  std::span<const uint8_t> stored;  // its bytes as stored (fewer when the chain ends early)
  uint16_t projectVersion;          // the "_VBA_PROJECT" version word (0 when unknown)
  // True when an earlier visit already handed out this stream's bytes (the
  // same start and size), with another MODULEOFFSET.
  bool storedSeenBefore;

  // The source text decompressed from MODULEOFFSET; decompressed on the first
  // call. A malformed chunk ends it: the text before it is kept.
  std::span<const uint8_t> Source();

 private:
  friend class VbaProjectReader;
  VbaModuleView(const VbaModuleEntry& e, int32_t st, uint32_t sz, std::span<const uint8_t> bytes,
                uint16_t version, bool seen, VbaProjectReader& reader)
      : entry(e), start(st), size(sz), stored(bytes), projectVersion(version), storedSeenBefore(seen),
        reader_(reader) {}
  VbaProjectReader& reader_;
  bool decompressed_ = false;
};

class VbaProjectReader {
 public:
  // Works on the directory read with the tables (ctx.directory).
  explicit VbaProjectReader(ScanContext& ctx);
  ~VbaProjectReader();
  VbaProjectReader(const VbaProjectReader&) = delete;
  VbaProjectReader& operator=(const VbaProjectReader&) = delete;

  // Visits every module that the "dir" stream of a project lists and its
  // storage holds, projects in directory order, modules in record order,
  // until `visit` returns false. The count of modules visited.
  // Within one reader each source (stream start, size and MODULEOFFSET) is
  // visited once: a later project or record naming the same bytes is passed
  // over, as are storages sharing the children of one already visited, and
  // each "dir" stream is decompressed once. Visiting stops, with Exhausted()
  // true, where the work budget of the document runs out.
  size_t ForEachModule(const std::function<bool(VbaModuleView&)>& visit);

  // True when the work budget ran out before every module was visited.
  bool Exhausted() const { return exhausted_; }
  // The work done so far and the document's budget, in bytes.
  uint64_t WorkSpent() const { return budget_ - workLeft_; }
  uint64_t WorkBudget() const { return budget_; }

  // True when a stream of this name (compared without case) is in the directory.
  bool HasStream(std::string_view name) const;
  // True when the chain of the stream covers `size` bytes inside the file.
  bool ChainCovers(int32_t start, uint32_t size);

 private:
  friend class VbaModuleView;
  using Entry = std::array<uint8_t, kDirEntrySize>;
  using StreamKey = std::pair<int32_t, uint32_t>;  // start and size
  // False when `visit` asked to stop or the budget ran out.
  bool VisitProject(uint32_t storage, const std::function<bool(VbaModuleView&)>& visit, size_t& count);
  // The modules a "dir" stream lists, decompressed once per stream.
  const std::vector<VbaModuleEntry>* DirModules(int32_t start, uint32_t size);
  // Takes `bytes` of work from the budget; false (and exhausted) when it runs out.
  bool Spend(uint64_t bytes);
  // A stream read within the budget; false when the read failed or the budget ran out.
  bool ReadWithin(int32_t start, uint32_t size, size_t limit, std::vector<uint8_t>& out);
  void DecompressSource(std::span<const uint8_t> stored, uint32_t offset);

  // A stream's bytes as read, and the text decompressed from them.
  struct Buffers {
    std::vector<uint8_t> stored;
    std::vector<uint8_t> text;
  };
  // The thread's spare buffers: a reader takes them when it starts and gives
  // them back when it ends, so documents checked one after another reuse one
  // allocation instead of growing their own from nothing.
  static std::unique_ptr<Buffers>& SpareBuffers();

  ScanContext& ctx_;
  const std::vector<DirEntry>& entries_;  // the directory read with the tables
  std::unique_ptr<Buffers> buffers_;
  std::vector<uint8_t>& stored_;
  std::vector<uint8_t>& text_;
  uint64_t budget_ = 0;
  uint64_t workLeft_ = 0;
  bool exhausted_ = false;
  std::set<uint32_t> childRootsVisited_;
  std::map<StreamKey, std::vector<VbaModuleEntry>> dirModules_;
  size_t dirModulesKept_ = 0;
  std::vector<VbaModuleEntry> dirScratch_;
  std::set<StreamKey> streamsVisited_;
  std::set<std::tuple<int32_t, uint32_t, uint32_t>> sourcesVisited_;
};

}  // namespace zurn
