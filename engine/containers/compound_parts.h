#pragma once
// Streams of a compound file read whole under a container budget, for the
// readers that find documents inside compound files.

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

// Opens the source as a compound file; false (the sink marked damaged) when it is none.
bool OpenCompound(CompoundStreams& file, PartSink& sink);

}  // namespace zurn::containers
