#pragma once
// Telling valid UTF-8 from other bytes, for the escapes of the output lines.

#include <cstddef>
#include <string_view>

namespace zurn {

// Length of the valid UTF-8 sequence (shortest form, no surrogates) that
// starts at `i`; 0 when there is none.
size_t Utf8SequenceLength(std::string_view s, size_t i);

}  // namespace zurn
