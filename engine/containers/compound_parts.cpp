#include "engine/containers/compound_parts.h"

#include <algorithm>

namespace zurn::containers {

bool ReadStreamWithin(CompoundStreams& file, const CompoundStream& stream, ContainerBudget& budget, PartSink& sink,
                      std::vector<uint8_t>& out) {
  out.clear();
  if (stream.size > budget.limits().maxBytesPerPart) {
    sink.OverLimit("a part larger than " + std::to_string(budget.limits().maxBytesPerPart) + " bytes");
    return false;
  }
  if (!sink.Allow(0, stream.size, stream.size)) return false;
  if (!file.Read(stream, stream.size, out)) sink.Damaged("the stream " + stream.path + " is cut short");
  return true;
}

std::span<const uint8_t> StreamWindow::Moved(uint64_t offset, size_t count) {
  const bool walking = offset >= start_ && offset - start_ <= window_.size() + kWindowBytes;
  start_ = offset;
  window_ = {};
  if (offset >= stream_.size) return {};
  const auto wanted = static_cast<size_t>(std::min<uint64_t>(count, stream_.size - offset));
  window_ = file_.InPlace(stream_, offset);
  if (window_.size() < wanted) {
    // Not in the file's memory: read. A walk going on just past the window
    // reads a window's worth; a jump elsewhere reads only what it asks, so
    // many jumps (sheets named all over a stream) cost no more than their bytes.
    const auto reading =
        static_cast<size_t>(std::min<uint64_t>(walking ? std::max(count, kWindowBytes) : count, stream_.size - offset));
    if (read_.size() < reading) read_.resize(reading);
    window_ = std::span<const uint8_t>(read_.data(), file_.ReadAt(stream_, offset, reading, read_.data()));
  }
  return window_.first(std::min(wanted, window_.size()));
}

bool OpenCompound(CompoundStreams& file, PartSink& sink) {
  // A compound file whose tables cannot be read has no streams to hand over.
  // The document check of the same bytes has judged it already (a damaged
  // document gets the whole-file pass over every byte), and that verdict
  // stands: the embedded-object readers add nothing to it.
  if (!file.opened()) return false;
  if (!file.complete()) sink.Damaged("the compound file's directory is too large to list");
  return true;
}

}  // namespace zurn::containers
