#pragma once
// Little-endian field access. Every multi-byte value of a document or of the
// program's own files is read and written through these helpers, never through
// a struct laid over the bytes.

#include <cstddef>
#include <cstdint>
#include <span>

namespace zurn {

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int16_t LoadI16(const uint8_t* p) { return static_cast<int16_t>(LoadU16(p)); }
inline int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }

inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Bounds-checked reads from a span: false when the field does not lie wholly
// inside the span (written as `need > size - pos` so that it cannot overflow).
inline bool FitsIn(std::span<const uint8_t> bytes, size_t pos, size_t need) {
  return pos <= bytes.size() && need <= bytes.size() - pos;
}
inline bool ReadU16(std::span<const uint8_t> bytes, size_t pos, uint16_t& out) {
  if (!FitsIn(bytes, pos, 2)) return false;
  out = LoadU16(bytes.data() + pos);
  return true;
}
inline bool ReadU32(std::span<const uint8_t> bytes, size_t pos, uint32_t& out) {
  if (!FitsIn(bytes, pos, 4)) return false;
  out = LoadU32(bytes.data() + pos);
  return true;
}

}  // namespace zurn
