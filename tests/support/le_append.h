#pragma once
// Appends little-endian fields to a byte vector: how the builders write the
// documents' multi-byte fields.

#include <cstdint>
#include <vector>

namespace zurn::test {

inline void Append16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

inline void Append32(std::vector<uint8_t>& v, uint32_t x) {
  Append16(v, static_cast<uint16_t>(x));
  Append16(v, static_cast<uint16_t>(x >> 16));
}

}  // namespace zurn::test
