#pragma once
// Writes compound files (version 3, 512-byte sectors) for tests: header, FAT,
// master-index sectors, directory, mini-FAT, mini-stream, storages and
// streams. The directory keeps entries in the order they were added (the
// order the engine reads); each storage's children are also linked as a
// right-sibling chain in name order, all black, so that independent readers
// accept the file. After Build(), layout() tells where everything went, so a
// test can corrupt chosen bytes with the helpers below.
//
//   CompoundBuilder b;
//   b.AddStream("Macros/VBA/Module1", bytes);          // parents made as needed
//   b.AddStream("WordDocument", doc, Placement::Regular);
//   std::vector<uint8_t> file = b.Build();
//   b.layout().SetFatEntry(file, b.layout().Entry("WordDocument").start, ...);

#include <cstdint>
#include <string>
#include <vector>

namespace zurn::test {

// Where a stream's bytes go. Auto: the mini-stream when the stream is smaller
// than the cutoff, regular sectors otherwise. Regular: regular sectors always
// (for a stream below the cutoff that is a misplaced stream).
enum class Placement { Auto, Regular };

struct BuiltEntry {
  std::string path;    // "" for the root entry
  uint32_t index = 0;  // position in the directory's flat array
  bool isStorage = false;
  bool inMini = false;
  int32_t start = -2;         // first sector or mini-sector; -2 when it has none
  uint32_t size = 0;
  std::vector<int32_t> chain;  // every sector (or mini-sector) in order
};

struct CompoundLayout {
  std::vector<int32_t> fatSectors;
  std::vector<int32_t> masterIndexSectors;
  std::vector<int32_t> directorySectors;
  std::vector<int32_t> miniFatSectors;
  std::vector<int32_t> miniStreamSectors;
  std::vector<BuiltEntry> entries;  // directory order; entries[0] is the root

  const BuiltEntry& Entry(const std::string& path) const;  // aborts the test if missing
  static uint64_t SectorOffset(int32_t sector) { return (static_cast<uint64_t>(sector) + 1) * 512; }
  // File offset of byte `pos` of a built stream.
  uint64_t StreamByteOffset(const BuiltEntry& entry, uint32_t pos) const;
  // File offset of directory entry `index`.
  uint64_t DirEntryOffset(uint32_t index) const;

  // Deliberate faults, applied to the built bytes.
  void SetFatEntry(std::vector<uint8_t>& file, int32_t sector, int32_t next) const;
  void SetMiniFatEntry(std::vector<uint8_t>& file, int32_t miniSector, int32_t next) const;
};

// Overwrites a little-endian 32-bit field of a built file (header or elsewhere).
void SetU32(std::vector<uint8_t>& file, uint64_t offset, uint32_t value);

class CompoundBuilder {
 public:
  // Adds a storage (and any missing parents). Paths use '/'.
  void AddStorage(const std::string& path);
  // Adds a stream (and any missing parent storages).
  void AddStream(const std::string& path, std::vector<uint8_t> bytes,
                 Placement placement = Placement::Auto);

  void SetMiniCutoff(uint32_t cutoff) { miniCutoff_ = cutoff; }
  // At least this many FAT sectors (the rest describe free sectors); more than
  // 109 makes master-index sectors.
  void SetMinFatSectors(uint32_t count) { minFatSectors_ = count; }
  // At least this many sectors in the mini-FAT's chain (padding entries free).
  void SetMinMiniFatSectors(uint32_t count) { minMiniFatSectors_ = count; }
  // At least this many directory sectors (padding entries empty).
  void SetMinDirectorySectors(uint32_t count) { minDirSectors_ = count; }
  // Lays every chain (streams, directory, mini-FAT, mini-stream, mini-sectors)
  // out in descending order, so that no step lands on the adjacent sector and
  // a reader that ignores the chain reads the wrong bytes.
  void SetScatteredChains(bool scattered) { scattered_ = scattered; }

  std::vector<uint8_t> Build();
  const CompoundLayout& layout() const { return layout_; }

 private:
  struct Node {
    std::string path;
    bool isStorage = false;
    std::vector<uint8_t> bytes;
    Placement placement = Placement::Auto;
  };
  void EnsureParents(const std::string& path);
  bool Has(const std::string& path) const;

  std::vector<Node> nodes_;
  uint32_t miniCutoff_ = 4096;
  uint32_t minFatSectors_ = 0;
  uint32_t minMiniFatSectors_ = 0;
  uint32_t minDirSectors_ = 0;
  bool scattered_ = false;
  CompoundLayout layout_;
};

}  // namespace zurn::test
