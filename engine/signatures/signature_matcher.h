#pragma once
// An index over the signatures of a virus table, built once when the table is
// loaded, that finds the same hit as trying the records one after another:
// the lowest record index that occurs anywhere in the bytes, and for it the
// leftmost occurrence.
//
// How: every 8-byte window at eight consecutive offsets of each signature is
// entered in a hash index. Any occurrence then covers exactly one buffer
// position that is a multiple of 8 with one of its indexed windows there, so
// the search looks at every eighth position only: one load, one multiply and
// one bit test each, and a full compare for the rare bit that is set.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/signatures/virus_table.h"

namespace zurn {

struct SignatureHit {
  int32_t record = -1;   // index into the table's records; -1 when nothing occurs
  int32_t position = 0;  // first byte of the occurrence
  bool found() const { return record >= 0; }
};

class SignatureMatcher {
 public:
  explicit SignatureMatcher(const std::vector<VirusRecord>& records);

  // Searches the first `length` bytes of `data` (nothing when length < 24).
  SignatureHit Find(const uint8_t* data, int32_t length) const;

  // Whether any signature occurs in the `length` bytes at `data`: the same
  // positions as Find, but it stops at the first full match. A cheap first
  // look over a large block, where hits are rare.
  bool Occurs(const uint8_t* data, size_t length) const;

  size_t recordCount() const { return signatures_.size(); }

 private:
  static constexpr unsigned kHashBits = 18;
  static constexpr unsigned kGroupBits = 12;

  struct Entry {
    uint64_t window;   // the 8 signature bytes, loaded as the buffer is
    uint32_t hash;
    uint32_t record;
    uint8_t offset;    // where the window begins inside the signature
  };

  static uint32_t Hash(uint64_t window) {
    return static_cast<uint32_t>((window * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
  }
  // Occurs' first look: a wider hash into a bitmap eight times as large
  // (256 KiB, held in the second-level cache), so that random bytes reach the
  // entries about 0.5 % of the time with 1,500 signatures instead of 4 %.
  static constexpr unsigned kFilterBits = 21;
  static uint32_t FilterHash(uint64_t window) {
    return static_cast<uint32_t>((window * 0x9E3779B97F4A7C15ull) >> (64 - kFilterBits));
  }

  std::vector<std::array<uint8_t, kSignatureLength>> signatures_;
  std::vector<uint64_t> bitmap_;       // one bit per hash value in use
  std::vector<uint64_t> filter_;       // one bit per FilterHash value in use
  std::vector<uint32_t> groupStart_;   // entries_ index per top kGroupBits of the hash
  std::vector<Entry> entries_;         // sorted by hash, then record
};

}  // namespace zurn
