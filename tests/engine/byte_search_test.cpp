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

// Wanted bytes at random places among bytes one bit away from them (the
// high one too), with one, two and four wanted.
TEST(MaskOf64, SetsTheBitOfEveryWantedByte) {
  std::mt19937 rng(11);
  const uint8_t wanted[] = {'\\', 'b', 0x00, 0xFF};
  for (int round = 0; round < 300; ++round) {
    uint8_t bytes[64];
    uint64_t one = 0, two = 0, four = 0;
    for (int i = 0; i < 64; ++i) {
      const uint8_t w = wanted[rng() % 4];
      bytes[i] = rng() % 3 == 0 ? w : static_cast<uint8_t>(w ^ (1u << (rng() % 8)));
      const auto bit = uint64_t{1} << i;
      if (bytes[i] == wanted[0]) one |= bit;
      if (bytes[i] == wanted[0] || bytes[i] == wanted[1]) two |= bit;
      if (std::find(std::begin(wanted), std::end(wanted), bytes[i]) != std::end(wanted)) four |= bit;
    }
    EXPECT_EQ(MaskOf64(bytes, wanted[0]), one) << round;
    EXPECT_EQ(MaskOf64(bytes, wanted[0], wanted[1]), two) << round;
    EXPECT_EQ(MaskOf64(bytes, wanted[0], wanted[1], wanted[2], wanted[3]), four) << round;
  }
}

}  // namespace
}  // namespace zurn
