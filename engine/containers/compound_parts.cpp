#include "engine/containers/compound_parts.h"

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

bool OpenCompound(CompoundStreams& file, PartSink& sink) {
  if (!file.opened()) {
    sink.Damaged("the compound file's tables cannot be read");
    return false;
  }
  if (!file.complete()) sink.Damaged("the compound file's directory is too large to list");
  return true;
}

}  // namespace zurn::containers
