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
#include <span>
#include <string_view>
#include <vector>

#include "engine/compound_file.h"
#include "engine/scan_context.h"
#include "engine/vba_dir_stream.h"
#include "engine/whole_stream_reader.h"

namespace zurn {

// Bounds on what one reader holds in memory.
inline constexpr size_t kMaxProjectStreamBytes = size_t{64} << 20;  // a dir or module stream
inline constexpr size_t kMaxDirTextBytes = size_t{1} << 20;         // the decompressed dir stream
inline constexpr size_t kMaxModuleSourceBytes = size_t{16} << 20;   // one module's source text

class VbaProjectReader;

// One module as the reader hands it to a visitor; valid during the visit.
class VbaModuleView {
 public:
  const VbaModuleEntry& entry;
  int32_t start;                    // the module stream's first sector or mini-sector
  uint32_t size;                    // its size as its directory entry gives it
  std::span<const uint8_t> stored;  // its bytes as stored (fewer when the chain ends early)
  uint16_t projectVersion;          // the "_VBA_PROJECT" version word (0 when unknown)

  // The source text decompressed from MODULEOFFSET; decompressed on the first
  // call. A malformed chunk ends it: the text before it is kept.
  std::span<const uint8_t> Source();

 private:
  friend class VbaProjectReader;
  VbaModuleView(const VbaModuleEntry& e, int32_t st, uint32_t sz, std::span<const uint8_t> bytes,
                uint16_t version, std::vector<uint8_t>& text)
      : entry(e), start(st), size(sz), stored(bytes), projectVersion(version), text_(text) {}
  std::vector<uint8_t>& text_;
  bool decompressed_ = false;
};

class VbaProjectReader {
 public:
  // Reads the directory once (bounded by its chain, as every walk is).
  explicit VbaProjectReader(ScanContext& ctx);

  // Visits every module that the "dir" stream of a project lists and its
  // storage holds, projects in directory order, modules in record order,
  // until `visit` returns false. The count of modules visited.
  size_t ForEachModule(const std::function<bool(VbaModuleView&)>& visit);

  // True when a stream of this name (compared without case) is in the directory.
  bool HasStream(std::string_view name) const;
  // True when the chain of the stream covers `size` bytes inside the file.
  bool ChainCovers(int32_t start, uint32_t size) { return streams_.ChainCovers(start, size); }

 private:
  using Entry = std::array<uint8_t, kDirEntrySize>;
  // False when `visit` asked to stop.
  bool VisitProject(uint32_t storage, const std::function<bool(VbaModuleView&)>& visit, size_t& count);

  ScanContext& ctx_;
  WholeStreamReader streams_;
  std::vector<Entry> entries_;
  std::vector<uint8_t> stored_;
  std::vector<uint8_t> text_;
};

}  // namespace zurn
