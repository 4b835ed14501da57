#include "engine/signatures/signature_matcher.h"

#include <algorithm>
#include <cstring>

namespace zurn {
namespace {

constexpr unsigned kWindow = 8;  // bytes hashed at each searched position
constexpr unsigned kStride = 8;  // distance between searched positions
// Indexed windows start at offsets first .. first + kStride - 1, and the last
// of them must end inside the signature.
constexpr unsigned kLastFirstOffset = kSignatureLength - kWindow - kStride + 1;

// Raw bytes in the machine's own order: the index and the search load windows
// the same way, so no byte order is implied.
uint64_t LoadWindow(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool LowVariety(const uint8_t* p) {
  uint8_t distinct[kWindow];
  unsigned n = 0;
  for (unsigned i = 0; i < kWindow; ++i) {
    if (std::find(distinct, distinct + n, p[i]) == distinct + n) distinct[n++] = p[i];
  }
  return n < 4;
}

}  // namespace

SignatureMatcher::SignatureMatcher(const std::vector<VirusRecord>& records)
    : bitmap_((size_t{1} << kHashBits) / 64, 0),
      filter_((size_t{1} << kFilterBits) / 64, 0),
      groupStart_((size_t{1} << kGroupBits) + 1, 0) {
  signatures_.reserve(records.size());
  for (const VirusRecord& r : records) signatures_.push_back(r.signature);

  // Each signature gets the run of eight windows that crowds the index least:
  // windows of few distinct values (runs of zeros, blanks) would send ordinary
  // file content to the full compare at every searched position.
  std::vector<uint16_t> load(size_t{1} << kHashBits, 0);
  entries_.reserve(records.size() * kStride);
  constexpr unsigned kOffsets = kLastFirstOffset + kStride;
  for (uint32_t rec = 0; rec < signatures_.size(); ++rec) {
    const uint8_t* sig = signatures_[rec].data();
    std::array<uint32_t, kOffsets> hashAt{};
    std::array<unsigned, kOffsets> penaltyAt{};
    for (unsigned o = 0; o < kOffsets; ++o) {
      hashAt[o] = Hash(LoadWindow(sig + o));
      penaltyAt[o] = LowVariety(sig + o) ? 64 : 0;
    }
    unsigned bestFirst = 0;
    uint64_t bestScore = UINT64_MAX;
    for (unsigned first = 0; first <= kLastFirstOffset; ++first) {
      uint64_t score = 0;
      for (unsigned o = first; o < first + kStride; ++o) score += load[hashAt[o]] + penaltyAt[o];
      if (score < bestScore) {
        bestScore = score;
        bestFirst = first;
      }
    }
    for (unsigned o = bestFirst; o < bestFirst + kStride; ++o) {
      const uint64_t window = LoadWindow(sig + o);
      const uint32_t hash = Hash(window);
      if (load[hash] < UINT16_MAX) ++load[hash];
      entries_.push_back({window, hash, rec, static_cast<uint8_t>(o)});
    }
  }

  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    if (a.record != b.record) return a.record < b.record;
    return a.offset < b.offset;
  });
  for (const Entry& e : entries_) {
    bitmap_[e.hash >> 6] |= uint64_t{1} << (e.hash & 63);
    const uint32_t wide = FilterHash(e.window);
    filter_[wide >> 6] |= uint64_t{1} << (wide & 63);
    ++groupStart_[(e.hash >> (kHashBits - kGroupBits)) + 1];
  }
  for (size_t g = 1; g < groupStart_.size(); ++g) groupStart_[g] += groupStart_[g - 1];
}

SignatureHit SignatureMatcher::Find(const uint8_t* data, int32_t length) const {
  SignatureHit best;
  if (length < static_cast<int32_t>(kSignatureLength) || entries_.empty()) return best;
  const int32_t lastStart = length - static_cast<int32_t>(kSignatureLength);

  // An occurrence at p spans the eight indexed positions p+first .. p+first+7,
  // exactly one of which is a multiple of kStride, and that one is at most
  // lastStart + 16 = length - 8: every occurrence is seen exactly once.
  for (int32_t q = 0; q + static_cast<int32_t>(kWindow) <= length; q += kStride) {
    const uint64_t window = LoadWindow(data + q);
    const uint32_t hash = Hash(window);
    if (((bitmap_[hash >> 6] >> (hash & 63)) & 1) == 0) continue;

    const uint32_t group = hash >> (kHashBits - kGroupBits);
    for (uint32_t i = groupStart_[group]; i < groupStart_[group + 1]; ++i) {
      const Entry& e = entries_[i];
      if (e.hash < hash) continue;
      if (e.hash > hash) break;
      // Within one hash the entries run in record order: nothing later can
      // beat a hit already held by a lower record.
      if (best.found() && e.record > static_cast<uint32_t>(best.record)) break;
      if (e.window != window) continue;
      const int32_t start = q - e.offset;
      if (start < 0 || start > lastStart) continue;
      if (best.found() && e.record == static_cast<uint32_t>(best.record) && start >= best.position) {
        continue;
      }
      if (std::memcmp(data + start, signatures_[e.record].data(), kSignatureLength) != 0) continue;
      best.record = static_cast<int32_t>(e.record);
      best.position = start;
    }
  }
  return best;
}

bool SignatureMatcher::Occurs(const uint8_t* data, size_t length) const {
  if (length < kSignatureLength || entries_.empty()) return false;
  const size_t lastStart = length - kSignatureLength;
  // Four positions per turn: their loads and hashes are independent, so they
  // overlap in the pipeline; the bitmap test of all four is one branch.
  size_t q = 0;
  const auto bitAt = [this](uint32_t hash) { return (filter_[hash >> 6] >> (hash & 63)) & 1; };
  const auto fullMatchAt = [&](size_t at) {
    const uint64_t window = LoadWindow(data + at);
    const uint32_t hash = Hash(window);
    const uint32_t group = hash >> (kHashBits - kGroupBits);
    for (uint32_t i = groupStart_[group]; i < groupStart_[group + 1]; ++i) {
      const Entry& e = entries_[i];
      if (e.hash != hash || e.window != window || at < e.offset || at - e.offset > lastStart) continue;
      if (std::memcmp(data + at - e.offset, signatures_[e.record].data(), kSignatureLength) == 0) return true;
    }
    return false;
  };
  for (; q + 3 * kStride + kWindow <= length; q += 4 * kStride) {
    const uint32_t h0 = FilterHash(LoadWindow(data + q));
    const uint32_t h1 = FilterHash(LoadWindow(data + q + kStride));
    const uint32_t h2 = FilterHash(LoadWindow(data + q + 2 * kStride));
    const uint32_t h3 = FilterHash(LoadWindow(data + q + 3 * kStride));
    if ((bitAt(h0) | bitAt(h1) | bitAt(h2) | bitAt(h3)) == 0) continue;
    for (size_t k = 0; k < 4; ++k) {
      if (bitAt(FilterHash(LoadWindow(data + q + k * kStride))) != 0 && fullMatchAt(q + k * kStride)) return true;
    }
  }
  for (; q + kWindow <= length; q += kStride) {
    if (bitAt(FilterHash(LoadWindow(data + q))) != 0 && fullMatchAt(q)) return true;
  }
  return false;
}

}  // namespace zurn
