#pragma once
// The directory of a compound file, read once when the tables are loaded
// (LoadCompoundTables) and kept in the context: every entry in file order,
// each directory sector taken as four 128-byte entries, one step along the
// directory's chain after another. The read ends when a step fails, a sector
// cannot be read whole, or the chain comes back to a sector already read, so
// a cyclic directory chain is read once round. Every look at the directory
// (the document check, the inspectors, the project reader, the removers)
// goes over this list.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/cfb/compound_layout.h"

namespace zurn {

struct CompoundFile;

// Where an entry lies, for writing it back.
struct DirEntryPlace {
  uint64_t fileOffset = 0;  // file offset of the entry's first byte
  uint32_t index = 0;       // index in the whole directory
};

struct DirEntry {
  std::array<uint8_t, kDirEntrySize> bytes{};
  DirEntryPlace place;
};

// Reads the directory from the file as described above.
std::vector<DirEntry> ReadDirectory(CompoundFile& ctx);

enum class WalkStep { Continue, Stop };

// Calls `visit` for every entry of the directory read with the tables, with
// the entry's bytes. True when the visitor stopped the walk, false when the
// directory ended first.
bool WalkDirectory(CompoundFile& ctx,
                   const std::function<WalkStep(std::span<const uint8_t>, const DirEntryPlace&)>& visit);

// Writes `bytes` over the entry's field at `at` in the file and in the list
// read with the tables. False when the field does not fit the entry or the
// seek or the write fails.
bool WriteDirEntry(CompoundFile& ctx, const DirEntryPlace& place, size_t at, std::span<const uint8_t> bytes);

// The fields of a directory entry that the inspectors use.
int32_t DirEntryStart(std::span<const uint8_t> entry);
uint32_t DirEntrySize(std::span<const uint8_t> entry);

}  // namespace zurn
