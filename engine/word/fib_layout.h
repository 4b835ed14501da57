#pragma once
// The few File Information Block fields the engine reads and writes, as
// offsets from the start of the "WordDocument" stream (little-endian).

#include <cstdint>

namespace zurn {

inline constexpr uint32_t kFibFlags = 10;  // bit 0 fDot (template), bit 8 fEncrypted

// Word 6.0/95
inline constexpr uint32_t kFib6FcCmds = 280;
inline constexpr uint32_t kFib6LcbCmds = 284;
inline constexpr uint32_t kFib6FcPlcmcr = 288;

// Word 97
inline constexpr uint16_t kWord97Ident = 0xA5EC;
inline constexpr uint32_t kFib97FcCmds = 346;
inline constexpr uint32_t kFib97LcbCmds = 350;
inline constexpr uint32_t kFib97FcPlcmcr = 354;

// FIB identifiers of the documents the check inspects; 0 counts as Word 6/95.
constexpr bool IsAcceptedFibIdent(uint16_t ident) {
  switch (ident) {
    case 0xA5DC: case 0xA697: case 0xA698: case 0xA699:
    case 0x8098: case 0x8099: case kWord97Ident: case 0:
      return true;
    default:
      return false;
  }
}

}  // namespace zurn
