#include "engine/signatures/signature_matcher.h"

#include <cstring>

namespace zurn {
namespace {

// The first position from `q` on, a multiple of the stride, whose window's
// bit is set; `length` when there is none. Eight positions per turn: their
// loads and hashes are independent, so they overlap in the pipeline, and the
// bits of all eight are tested with one branch.
template <class Index>
size_t NextMayStart(const Index& index, const uint8_t* data, size_t q, size_t length) {
  constexpr size_t kStride = Index::kStride;
  constexpr size_t kTurn = 8;
  while (q + (kTurn - 1) * kStride + kIndexWindow <= length) {
    uint64_t any = 0;
#pragma GCC unroll 8
    for (size_t k = 0; k < kTurn; ++k) any |= index.BitsAt(Index::Hash(LoadWindow(data + q + k * kStride)));
    if ((any & 1) != 0) break;
    q += kTurn * kStride;
  }
  for (; q + kIndexWindow <= length; q += kStride) {
    if (index.MayStartAt(Index::Hash(LoadWindow(data + q)))) return q;
  }
  return length;
}

}  // namespace

SignatureMatcher::SignatureMatcher(const std::vector<VirusRecord>& records) {
  signatures_.reserve(records.size());
  for (const VirusRecord& r : records) signatures_.push_back(r.signature);
}

SignatureHit SignatureMatcher::Find(const uint8_t* data, int32_t length) const {
  SignatureHit best;
  if (length < static_cast<int32_t>(kSignatureLength) || signatures_.empty()) return best;
  const SearchIndex& index = Search();
  constexpr auto kStride = static_cast<int32_t>(SearchIndex::kStride);
  const int32_t lastStart = length - static_cast<int32_t>(kSignatureLength);

  // An occurrence at p spans the indexed positions p+first .. p+first+7,
  // exactly one of which is a multiple of the stride, and that one is at most
  // lastStart + 16 = length - 8: every occurrence is seen exactly once.
  for (int32_t q = 0; q + static_cast<int32_t>(kIndexWindow) <= length; q += kStride) {
    const uint64_t window = LoadWindow(data + q);
    const uint32_t hash = SearchIndex::Hash(window);
    if (!index.MayStartAt(hash)) continue;

    const uint8_t bit = SearchIndex::HashBit(hash);
    for (const SearchIndex::Entry& e : index.Group(hash)) {
      if (e.bit < bit) continue;
      if (e.bit > bit) break;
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

// The look visits the positions it may see an occurrence at in increasing
// order and sees each occurrence at exactly one of them, within the
// occurrence's own bytes: so the first position it sees one at is at most
// kSignatureLength - 1 past the start of every occurrence.
size_t SignatureMatcher::FirstLookAt(const uint8_t* data, size_t length) const {
  if (length < kSignatureLength || signatures_.empty()) return kNone;
  const FirstLookIndex& index = FirstLook();
  constexpr size_t kStride = FirstLookIndex::kStride;
  const size_t lastStart = length - kSignatureLength;
  const auto fullMatchAt = [&](size_t at) {
    const uint64_t window = LoadWindow(data + at);
    const uint32_t hash = FirstLookIndex::Hash(window);
    const uint8_t bit = FirstLookIndex::HashBit(hash);
    for (const FirstLookIndex::Entry& e : index.Group(hash)) {
      if (e.bit != bit || e.window != window || at < e.offset || at - e.offset > lastStart) continue;
      if (std::memcmp(data + at - e.offset, signatures_[e.record].data(), kSignatureLength) == 0) return true;
    }
    return false;
  };
  for (size_t q = 0; (q = NextMayStart(index, data, q, length)) < length; q += kStride) {
    if (fullMatchAt(q)) return q;
  }
  return kNone;
}

}  // namespace zurn
