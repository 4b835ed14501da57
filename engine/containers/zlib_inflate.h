#pragma once
// zlib streams inflated under a container budget: every chunk of output is
// asked for before it is kept, so a zlib bomb ends at the budget's limit.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/containers/container_budget.h"

namespace zurn::containers {

enum class InflateStatus : uint8_t {
  Done,       // the stream ended where it should
  Cut,        // the input ended or broke first; `out` holds what came before
  OverLimit,  // the budget said no; `out` is cleared
};

// Inflates the zlib stream (RFC 1950) at the start of `in` into `out`.
// Bytes after the stream's end are ignored.
InflateStatus InflateWithin(std::span<const uint8_t> in, ContainerBudget& budget, std::vector<uint8_t>& out);

// Whether two bytes can open a zlib stream (deflate, a valid check value).
bool LooksLikeZlibHeader(uint8_t cmf, uint8_t flg);

}  // namespace zurn::containers
