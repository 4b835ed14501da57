#pragma once
// ActiveMime blobs ("editdata.mso" of Word 2003 XML and web pages, bare .mso
// files): a short header, then a zlib stream that holds a compound file.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/containers/part_sink.h"

namespace zurn::containers {

bool IsActiveMime(std::span<const uint8_t> head);

// Inflates the blob's payload and hands it over as "content".
void ReadActiveMime(std::span<const uint8_t> blob, ContainerBudget& budget, PartSink& sink);

}  // namespace zurn::containers
