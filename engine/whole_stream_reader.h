#pragma once
// Reads whole streams of a compound file in stream order, sector after sector
// along their chains (regular sectors, or mini-sectors of the mini-stream),
// so bytes that lie scattered over the file come out in the order the stream
// holds them. The compound tables must be loaded and miniStreamStart set.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scan_context.h"

namespace zurn {

class WholeStreamReader {
 public:
  explicit WholeStreamReader(ScanContext& ctx) : ctx_(ctx) {}

  // Reads the stream at `start`, `size` bytes long (in the mini-stream when
  // below the cutoff), into `out`, at most `limit` bytes. Returns false when a
  // seek or read fails (not when a sector is cut short by the end of the file); a chain that ends early or is broken ends the stream
  // there (out holds the bytes read before). `out` never grows past what the
  // file can hold.
  bool Read(int32_t start, uint32_t size, size_t limit, std::vector<uint8_t>& out);

  // True when the chain of the stream covers all `size` bytes (what a wipe
  // of the stream will write), without reading the stream's bytes.
  bool ChainCovers(int32_t start, uint32_t size);

 private:
  // The regular sectors of the mini-stream, in order; walked once per reader.
  const std::vector<int32_t>& MiniStreamSectors();
  bool UnitOffset(bool mini, int32_t unit, uint64_t& offset);
  // Visits the units of the chain from `start` until `size` bytes are covered
  // or `visit` returns false; the count of bytes covered.
  template <typename Visit>
  uint64_t WalkUnits(int32_t start, uint32_t size, bool mini, Visit&& visit);

  ScanContext& ctx_;
  bool miniSectorsRead_ = false;
  std::vector<int32_t> miniSectors_;
};

}  // namespace zurn
