#include "engine/base/byte_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

namespace zurn {
namespace {

// Every run length across the sixteen- and eight-byte steps and the bytes
// after them, a wanted byte at every place (or none), among bytes that
// differ from the wanted ones in one bit (the high one too).
TEST(FindAnyOf, FindsTheFirstWantedByteAtEveryPlaceOfEveryLength) {
  const uint8_t sets[][3] = {{'\\', '{', '}'}, {0x00, 0x80, 0xFF}};
  std::mt19937 rng(7);
  for (const auto& want : sets) {
    std::vector<uint8_t> others;
    for (const uint8_t w : want) {
      for (int bit = 0; bit < 8; ++bit) others.push_back(static_cast<uint8_t>(w ^ (1u << bit)));
    }
    std::erase_if(others, [&](uint8_t b) { return b == want[0] || b == want[1] || b == want[2]; });
    for (size_t size = 0; size <= 41; ++size) {
      for (size_t at = 0; at <= size; ++at) {
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes) b = others[rng() % others.size()];
        if (at < size) bytes[at] = want[rng() % 3];
        if (at + 1 < size) bytes[at + 1 + rng() % (size - at - 1)] = want[rng() % 3];  // a later one
        EXPECT_EQ(FindAnyOf(bytes, want[0], want[1], want[2]), at) << "size " << size << " at " << at;
      }
    }
  }
}

// Every byte value at every place of a sixteen-byte chunk: ASCII letters
// of either case and digits only, not their neighbours ('@', '[', '`', '{',
// '/', ':') nor any byte of 0x80 or more; and the runs measured from them.
TEST(LetterAndDigitMasks, TellEveryByteValueAtEveryPlace) {
  for (int value = 0; value < 256; ++value) {
    const auto c = static_cast<uint8_t>(value);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    for (size_t at = 0; at < 16; ++at) {
      uint8_t chunk[16];
      std::fill(std::begin(chunk), std::end(chunk), static_cast<uint8_t>(letter ? '5' : 'q'));
      chunk[at] = c;
      const uint32_t letters = LetterMask16(chunk);
      const uint32_t digits = DigitMask16(chunk);
      EXPECT_EQ(letters >> at & 1, letter ? 1u : 0u) << value << " at " << at;
      EXPECT_EQ(digits >> at & 1, digit ? 1u : 0u) << value << " at " << at;
      EXPECT_EQ(letters | digits, letter || digit ? 0xFFFFu : 0xFFFFu & ~(1u << at)) << value << " at " << at;
      // Letters among digits stand alone; anything else ends the letters' run.
      EXPECT_EQ(RunOfBits16(letters, 0), letter ? (at == 0 ? 1u : 0u) : at) << value << " at " << at;
      EXPECT_EQ(RunOfBits16(letters, at), letter ? 1u : 0u) << value << " at " << at;
    }
  }
  EXPECT_EQ(RunOfBits16(0xFFFF, 3), 13u);
  EXPECT_EQ(RunOfBits16(0xFFFF, 16), 0u);
  EXPECT_EQ(RunOfBits16(0b1011'1000, 3), 3u);
}

TEST(MaskOfByte64, SetsTheBitOfEveryWantedByte) {
  std::mt19937 rng(11);
  for (const uint8_t wanted : {uint8_t{'\\'}, uint8_t{0x00}, uint8_t{0xFF}}) {
    for (int round = 0; round < 200; ++round) {
      uint8_t bytes[64];
      uint64_t expected = 0;
      for (int i = 0; i < 64; ++i) {
        bytes[i] = rng() % 4 == 0 ? wanted : static_cast<uint8_t>(wanted ^ (1u << (rng() % 8)));
        if (bytes[i] == wanted) expected |= uint64_t{1} << i;
      }
      EXPECT_EQ(MaskOfByte64(bytes, wanted), expected) << int{wanted} << " round " << round;
    }
  }
}

}  // namespace
}  // namespace zurn
