#pragma once
// FIB fields that Word 6/95 and Word 97 documents share, for the builders of both.

#include <cstdint>

namespace zurn::test {

inline constexpr uint32_t kFibFlags = 10;  // bit 0: template

}  // namespace zurn::test
