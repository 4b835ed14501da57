#pragma once
// A hash index of 8-byte windows of 24-byte signatures, for a search that
// looks at every Stride-th buffer position only.
//
// Each signature enters Stride windows that begin at consecutive offsets
// first .. first + Stride - 1 (all ending inside the signature). Any
// occurrence then covers exactly one buffer position that is a multiple of
// Stride with one of its indexed windows there. A bitmap with one bit per hash
// value in use answers most positions; the entries of a set bit are found
// through a table of where each group of hash values begins.
//
// Built without sorting: the entries are placed by group in record order
// (counted, then filled), then each (small) group is put in hash order by
// insertion, which keeps the record order within one hash. Nothing larger than
// the index itself is allocated, so building costs little more than writing
// the index once.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "engine/signatures/virus_table.h"

namespace zurn {

using Signature = std::array<uint8_t, kSignatureLength>;

inline constexpr unsigned kIndexWindow = 8;  // bytes hashed at each searched position

// Raw bytes in the machine's own order: the index and the search load windows
// the same way, so no byte order is implied.
inline uint64_t LoadWindow(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// For each 8-byte window of `signature` that starts at 0 .. N-1: whether it
// holds fewer than 4 distinct byte values (runs of zeros, blanks). Such
// windows turn up in ordinary file content all the time.
template <size_t N>
void LowVarietyWindows(const uint8_t* signature, std::array<bool, N>& low) {
  static_assert(N + kIndexWindow - 1 <= kSignatureLength);
  std::array<uint8_t, 256> count{};
  unsigned distinct = 0;
  for (unsigned i = 0; i < kIndexWindow; ++i) distinct += count[signature[i]]++ == 0;
  for (unsigned o = 0;; ++o) {
    low[o] = distinct < 4;
    if (o + 1 == N) break;
    distinct -= --count[signature[o]] == 0;
    distinct += count[signature[o + kIndexWindow]]++ == 0;
  }
}

template <unsigned Stride, unsigned HashBits>
class WindowIndex {
 public:
  static constexpr unsigned kStride = Stride;
  // Offsets the first indexed window may take: the last window must end
  // inside the signature.
  static constexpr unsigned kLastFirstOffset = kSignatureLength - kIndexWindow - Stride + 1;
  static_assert(kSignatureLength >= kIndexWindow + Stride - 1, "a signature must hold Stride windows");
  // One group per 64-bit bitmap word: a set bit leads to a few entries.
  static constexpr unsigned kGroupBits = HashBits - 6;

  struct Entry {
    uint64_t window;  // the 8 signature bytes, loaded as the buffer is
    uint32_t record;
    uint8_t bit;     // the hash's place inside its group (its low 6 bits)
    uint8_t offset;  // where the window begins inside the signature
  };

  static uint32_t Hash(uint64_t window) {
    return static_cast<uint32_t>((window * 0x9E3779B97F4A7C15ull) >> (64 - HashBits));
  }
  static uint8_t HashBit(uint32_t hash) { return static_cast<uint8_t>(hash & 63); }

  explicit WindowIndex(std::span<const Signature> signatures);

  bool empty() const { return entries_.empty(); }
  bool MayStartAt(uint32_t hash) const { return BitsAt(hash) & 1; }
  // The bitmap word of `hash`, shifted so that its bit is the lowest.
  uint64_t BitsAt(uint32_t hash) const { return bitmap_[hash >> 6] >> (hash & 63); }
  // The entries whose hash shares its group with `hash`, in order of their
  // bit (HashBit) and, within one hash, of their record.
  std::span<const Entry> Group(uint32_t hash) const {
    const uint32_t group = hash >> 6;
    return {entries_.data() + groupStart_[group], entries_.data() + groupStart_[group + 1]};
  }

 private:
  std::vector<uint64_t> bitmap_;      // one bit per hash value in use
  std::vector<uint32_t> groupStart_;  // entries_ index per group, and the end
  std::vector<Entry> entries_;
};

template <unsigned Stride, unsigned HashBits>
WindowIndex<Stride, HashBits>::WindowIndex(std::span<const Signature> signatures)
    : bitmap_((size_t{1} << HashBits) / 64, 0), groupStart_((size_t{1} << kGroupBits) + 1, 0) {
  // Each signature gets the run of windows that crowds the index least: the
  // fewest windows on a hash already in use, low-variety windows counted
  // heavily, so ordinary content seldom reaches the full compare.
  constexpr unsigned kOffsets = kLastFirstOffset + Stride;
  std::vector<uint8_t> firstOf(signatures.size(), 0);
  for (size_t rec = 0; rec < signatures.size(); ++rec) {
    const uint8_t* sig = signatures[rec].data();
    std::array<bool, kOffsets> lowVariety;
    LowVarietyWindows(sig, lowVariety);
    std::array<uint32_t, kOffsets> hashAt;
    std::array<unsigned, kOffsets + 1> costBefore;  // the cost of the windows before each offset
    costBefore[0] = 0;
    for (unsigned o = 0; o < kOffsets; ++o) {
      hashAt[o] = Hash(LoadWindow(sig + o));
      costBefore[o + 1] = costBefore[o] + static_cast<unsigned>(MayStartAt(hashAt[o])) + (lowVariety[o] ? 64 : 0);
    }
    unsigned bestFirst = 0;
    unsigned bestCost = UINT32_MAX;
    for (unsigned first = 0; first <= kLastFirstOffset; ++first) {
      const unsigned cost = costBefore[first + Stride] - costBefore[first];
      if (cost < bestCost) {
        bestCost = cost;
        bestFirst = first;
      }
    }
    firstOf[rec] = static_cast<uint8_t>(bestFirst);
    for (unsigned o = bestFirst; o < bestFirst + Stride; ++o) {
      const uint32_t hash = hashAt[o];
      bitmap_[hash >> 6] |= uint64_t{1} << (hash & 63);
      ++groupStart_[hash >> 6];
    }
  }
  // Each group's end, then filled from its end backwards, last record first:
  // the group's entries end up in record order and its end becomes its start.
  const size_t groups = groupStart_.size() - 1;
  for (size_t g = 1; g < groups; ++g) groupStart_[g] += groupStart_[g - 1];
  groupStart_[groups] = static_cast<uint32_t>(signatures.size() * Stride);
  entries_.resize(signatures.size() * Stride);
  for (size_t rec = signatures.size(); rec-- > 0;) {
    const uint8_t* sig = signatures[rec].data();
    for (unsigned o = firstOf[rec] + Stride; o-- > firstOf[rec];) {
      const uint64_t window = LoadWindow(sig + o);
      const uint32_t hash = Hash(window);
      entries_[--groupStart_[hash >> 6]] = {window, static_cast<uint32_t>(rec), HashBit(hash), static_cast<uint8_t>(o)};
    }
  }
  // Then in hash order inside each group, by insertion, which keeps the record
  // order within one hash. Groups hold a few entries (about 3 for 1,456
  // signatures); a database made to crowd one group costs up to 11,648^2 / 2
  // moves of an entry (a fraction of a second), once per process.
  for (size_t g = 0; g < groups; ++g) {
    Entry* const begin = entries_.data() + groupStart_[g];
    Entry* const end = entries_.data() + groupStart_[g + 1];
    if (end - begin < 2) continue;
    for (Entry* e = begin + 1; e < end; ++e) {
      const Entry moving = *e;
      Entry* to = e;
      for (; to > begin && (to - 1)->bit > moving.bit; --to) *to = *(to - 1);
      *to = moving;
    }
  }
}

}  // namespace zurn
