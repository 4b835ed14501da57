#pragma once
// Finding the first of a few bytes in a run of others, sixteen or eight
// bytes a step, or every place of a few bytes in 64: text scanners pass over
// prose this way and stop only at markup.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zurn {

namespace detail {

constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7Full;

// 0x80 in each byte of `word` that is zero, 0 in every other byte. Exact
// (no carry crosses a byte), so the first flag is the first zero byte in
// either byte order.
inline uint64_t ZeroBytes(uint64_t word) {
  return ~(((word & kLowSevenBits) + kLowSevenBits) | word | kLowSevenBits);
}

}  // namespace detail

// Where the first byte equal to `a`, `b` or `c` is in `bytes`, or bytes.size().
inline size_t FindAnyOf(std::span<const uint8_t> bytes, uint8_t a, uint8_t b, uint8_t c) {
  using detail::kEveryByte;
  using detail::ZeroBytes;
  const uint8_t* const begin = bytes.data();
  const size_t size = bytes.size();
  size_t at = 0;
#if defined(__SSE2__)
  const __m128i wantA = _mm_set1_epi8(static_cast<char>(a));
  const __m128i wantB = _mm_set1_epi8(static_cast<char>(b));
  const __m128i wantC = _mm_set1_epi8(static_cast<char>(c));
  for (; size - at >= 16; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
    const __m128i equal = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, wantA), _mm_cmpeq_epi8(chunk, wantB)),
                                       _mm_cmpeq_epi8(chunk, wantC));
    const auto hits = static_cast<uint32_t>(_mm_movemask_epi8(equal));
    if (hits != 0) return at + static_cast<size_t>(std::countr_zero(hits));
  }
#endif
  // Eight bytes a step (on x86 only the last few of the run).
  for (; size - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, begin + at, 8);
    const uint64_t hits = ZeroBytes(word ^ (a * kEveryByte)) | ZeroBytes(word ^ (b * kEveryByte)) |
                          ZeroBytes(word ^ (c * kEveryByte));
    if (hits != 0) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(hits) : std::countl_zero(hits);
      return at + static_cast<size_t>(bit / 8);
    }
  }
  for (; at < size; ++at) {
    if (begin[at] == a || begin[at] == b || begin[at] == c) return at;
  }
  return size;
}

// Bit i set where at[i] is one of `wanted`, for the 64 bytes at `at` (all
// of them readable): a scanner tells which markup of a stretch matters from
// such masks instead of stopping at each piece.
template <class... Byte>
inline uint64_t MaskOf64(const uint8_t* at, Byte... wanted) {
  uint64_t mask = 0;
#if defined(__SSE2__)
  const auto hits = [&](int step) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * step));
    __m128i equal = _mm_setzero_si128();
    ((equal = _mm_or_si128(equal, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(wanted))))), ...);
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(equal))) << (16 * step);
  };
  mask = hits(0) | hits(1) | hits(2) | hits(3);
#else
  for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(((at[i] == wanted) || ...)) << i;
#endif
  return mask;
}

}  // namespace zurn
