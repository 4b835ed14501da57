#pragma once
// Walks the directory of a compound file entry by entry, in file order: each
// directory sector is read as four 128-byte entries into scanBuffer, then the
// walk takes one step along the directory's chain. The walk ends when a step
// fails, a sector cannot be read whole, or the chain comes back to a sector
// already walked, so a cyclic directory chain is walked once round.

#include <cstdint>
#include <functional>
#include <span>

#include "engine/scan_context.h"

namespace zurn {

// Where the entry being visited lies, for writing it back.
struct DirEntryPlace {
  uint64_t fileOffset = 0;  // file offset of the entry's first byte
  uint32_t index = 0;       // index in the whole directory
};

enum class WalkStep { Continue, Stop };

// Calls `visit` for every entry with the entry's bytes (a copy, so the visitor
// may use scanBuffer and the chain cursors freely). True when the visitor
// stopped the walk, false when the directory ended first.
bool WalkDirectory(ScanContext& ctx,
                   const std::function<WalkStep(std::span<const uint8_t>, const DirEntryPlace&)>& visit);

// The fields of a directory entry that the inspectors use.
int32_t DirEntryStart(std::span<const uint8_t> entry);
uint32_t DirEntrySize(std::span<const uint8_t> entry);

}  // namespace zurn
