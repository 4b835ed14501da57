#pragma once
// Where the units of one stream lie in the file: its chain of sectors (or of
// mini-sectors in the mini-stream) followed once, as far as it is asked for,
// so that reading, writing, wiping and "does the chain cover it" never walk
// the same chain again. Every chain step goes through the compound tables'
// step functions and stays within the walk's budget, so a cyclic or broken
// chain ends the stream there.

#include <cstdint>
#include <vector>

namespace zurn {

struct CompoundFile;

// The mini-stream's regular sectors in order, as MiniSectorFileOffset lists them.
struct MiniStreamList {
  bool walked = false;
  int32_t start = 0;
  std::vector<int32_t> sectors;
};

class StreamMap {
 public:
  StreamMap(int32_t start, bool mini);

  int32_t start() const { return units_.front(); }
  bool mini() const { return mini_; }
  uint32_t UnitSize() const;

  // Makes room for the units of a stream of `size` bytes (as many as a walk
  // within its budget can reach), so mapping it allocates once.
  void Reserve(const CompoundFile& ctx, uint64_t size);

  // Maps the stream as far as unit `n` (0 = the first), the chain walked in
  // one go. False when it ends (or breaks) before.
  bool Reach(CompoundFile& ctx, uint32_t n) { return n < units_.size() || Walk(ctx, n); }

  // File offset of the stream's unit `n`. False when the chain ends (or
  // breaks) before it, or the unit is a marker, not a place.
  bool UnitOffset(CompoundFile& ctx, uint32_t n, uint64_t& offset) {
    return Reach(ctx, n) && PlaceOf(ctx, units_[n], offset);
  }

 private:
  // The file offset of a unit of this stream's kind.
  bool PlaceOf(CompoundFile& ctx, int32_t unit, uint64_t& offset) const;
  // Reach, for a unit not mapped yet.
  bool Walk(CompoundFile& ctx, uint32_t n);
  // The most chain steps a walk may take: more than the file (or the
  // mini-FAT) can hold is a cycle.
  uint32_t Budget(const CompoundFile& ctx) const;

  bool mini_;
  std::vector<int32_t> units_;  // sector or mini-sector numbers in stream order
  uint32_t steps_ = 0;
  bool ended_ = false;
};

// File offset of mini-sector `mini` through the mini-stream's sectors, which
// are listed once per loaded tables (from miniStreamStart). False for a
// negative mini-sector or one beyond the mini-stream's chain.
bool MiniSectorFileOffset(CompoundFile& ctx, int32_t mini, uint64_t& offset);

}  // namespace zurn
