#pragma once
// Streams of a compound file read whole under a container budget, for the
// readers that find documents inside compound files.

#include <span>
#include <string>
#include <vector>

#include "engine/containers/compound_streams.h"
#include "engine/containers/part_sink.h"

namespace zurn::containers {

// The stream's bytes, at most the budget's part size: false (and the sink
// marked) when the budget says no; a stream cut short is marked damaged
// and what was read is kept.
bool ReadStreamWithin(CompoundStreams& file, const CompoundStream& stream, ContainerBudget& budget, PartSink& sink,
                      std::vector<uint8_t>& out);

// A large stream walked record by record: the bytes asked for come from a
// window of the stream, which lies in the file's memory where the file holds
// it (CompoundStreams::InPlace: a run of sectors that follow each other) and
// is read in one go otherwise, so the walk costs one pass over it at most.
class StreamWindow {
 public:
  StreamWindow(CompoundStreams& file, const CompoundStream& stream) : file_(file), stream_(stream) {}
  uint64_t size() const { return stream_.size; }
  // The `count` bytes at `offset`, or fewer where the stream ends first;
  // valid until the next call. Bytes the window holds (most records of a
  // walk) are given here, without a call.
  std::span<const uint8_t> At(uint64_t offset, size_t count) {
    if (offset < start_ || offset - start_ > window_.size() || count > window_.size() - (offset - start_)) {
      return Moved(offset, count);
    }
    return window_.subspan(static_cast<size_t>(offset - start_), count);
  }

 private:
  // At, after the window is moved to hold `offset`.
  std::span<const uint8_t> Moved(uint64_t offset, size_t count);

  static constexpr size_t kWindowBytes = 8 * 1024;
  CompoundStreams& file_;
  const CompoundStream& stream_;
  uint64_t start_ = 0;
  std::span<const uint8_t> window_;  // the stream's bytes from start_, in the file's memory or in read_
  std::vector<uint8_t> read_;        // grown when too short, never shrunk: not zeroed again for each read
};

// Whether the compound file's tables were read; false when they could not be
// (nothing to hand over), the sink marked damaged when its directory is too
// large to list in full.
bool OpenCompound(CompoundStreams& file, PartSink& sink);

// A reader of compound files on a source of its own: opens it, then reads.
template <ReadOutcome (*ReadCompound)(CompoundStreams&, ContainerBudget&, const InnerVisitor&)>
ReadOutcome ReadSource(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  CompoundStreams file(source);
  return ReadCompound(file, budget, visit);
}

}  // namespace zurn::containers
