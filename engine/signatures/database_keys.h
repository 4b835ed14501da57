#pragma once
// The two rolling 8-bit keys that scramble the records of the virus database.
// The loader and every database writer share these four constants: change them
// here and both sides follow.

#include <cstdint>

namespace zurn {

inline constexpr uint8_t kInitialSubtractKey = 0x6B;
inline constexpr uint8_t kSubtractKeyStep = 0x3D;
inline constexpr uint8_t kInitialXorKey = 0xA7;
inline constexpr uint8_t kXorKeyStep = 0x59;

// The key state of one load or one write. It is set up once and runs on through
// every record byte in file order; it is never reset between records.
class DatabaseKeyStream {
 public:
  uint8_t Descramble(uint8_t stored) {
    uint8_t plain = static_cast<uint8_t>(static_cast<uint8_t>(stored - subtractKey_) ^ xorKey_);
    Step();
    return plain;
  }
  uint8_t Scramble(uint8_t plain) {
    uint8_t stored = static_cast<uint8_t>((plain ^ xorKey_) + subtractKey_);
    Step();
    return stored;
  }

 private:
  void Step() {
    xorKey_ = static_cast<uint8_t>(xorKey_ + kXorKeyStep);
    subtractKey_ = static_cast<uint8_t>(subtractKey_ + kSubtractKeyStep);
  }

  uint8_t subtractKey_ = kInitialSubtractKey;
  uint8_t xorKey_ = kInitialXorKey;
};

}  // namespace zurn
