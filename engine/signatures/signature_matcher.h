#pragma once
// An index over the signatures of a virus table that finds the same hit as
// trying the records one after another: the lowest record index that occurs
// anywhere in the bytes, and for it the leftmost occurrence.
//
// How: 8-byte windows of each signature are entered in a hash index
// (window_index.h), so the search looks at every eighth buffer position only:
// one load, one multiply and one bit test each, and a full compare for the
// rare bit that is set. The whole-file pass's first look over large blocks
// has an index of its own that looks at every sixteenth position.
//
// Making a matcher only copies the signatures: each index is built the first
// time a search needs it (once, also when threads search at the same time),
// so a process that never searches, or never makes the whole-file pass, does
// not pay for it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/signatures/virus_table.h"
#include "engine/signatures/window_index.h"

namespace zurn {

struct SignatureHit {
  int32_t record = -1;   // index into the table's records; -1 when nothing occurs
  int32_t position = 0;  // first byte of the occurrence
  bool found() const { return record >= 0; }
};

class SignatureMatcher {
 public:
  explicit SignatureMatcher(const std::vector<VirusRecord>& records);
  SignatureMatcher(const SignatureMatcher&) = delete;
  SignatureMatcher& operator=(const SignatureMatcher&) = delete;

  // Searches the first `length` bytes of `data` (nothing when length < 24).
  SignatureHit Find(const uint8_t* data, int32_t length) const;

  // Whether any signature occurs in the `length` bytes at `data`: true exactly
  // when Find would find a hit there, but it stops at the first full match.
  // A cheap first look over a large block, where hits are rare.
  bool Occurs(const uint8_t* data, size_t length) const { return FirstLookAt(data, length) != kNone; }

  // The same look, telling where it stopped: kNone when no signature occurs;
  // otherwise a position p where one is seen, such that no occurrence in the
  // bytes starts before p - (kSignatureLength - 1). So no occurrence ends
  // (its last byte) before p, and a search may begin its windows there.
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t FirstLookAt(const uint8_t* data, size_t length) const;

  size_t recordCount() const { return signatures_.size(); }

  // Builds the first look's index now, on the calling thread, rather than in
  // the first Occurs (which may run on a helper thread).
  void PrepareFirstLook() const {
    if (!signatures_.empty()) FirstLook();
  }

 private:
  // 2^18 hash values: a 32 KiB bitmap, held in the first-level cache.
  using SearchIndex = WindowIndex<8, 18>;
  // Twice the stride halves the positions looked at. A wider hash (a 256 KiB
  // bitmap, held in the second-level cache) keeps random bytes from reaching
  // the entries more than about 1 % of the time with 1,456 signatures.
  using FirstLookIndex = WindowIndex<16, 21>;

  // An index built on first use, once, by whichever thread asks first.
  template <typename Index>
  class BuiltOnFirstUse {
   public:
    const Index& Get(const std::vector<Signature>& signatures) const {
      // A search of a few KiB asks for the index every time: once built, this
      // costs one load where std::call_once costs a call.
      if (const Index* built = ready_.load(std::memory_order_acquire)) return *built;
      std::call_once(once_, [&] {
        index_ = std::make_unique<const Index>(signatures);
        ready_.store(index_.get(), std::memory_order_release);
      });
      return *index_;
    }

   private:
    mutable std::once_flag once_;
    mutable std::unique_ptr<const Index> index_;
    mutable std::atomic<const Index*> ready_ = nullptr;
  };

  const SearchIndex& Search() const { return search_.Get(signatures_); }
  const FirstLookIndex& FirstLook() const { return firstLook_.Get(signatures_); }

  std::vector<Signature> signatures_;
  BuiltOnFirstUse<SearchIndex> search_;
  BuiltOnFirstUse<FirstLookIndex> firstLook_;
};

}  // namespace zurn
