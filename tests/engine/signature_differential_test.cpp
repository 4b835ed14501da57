// The indexed search and whole-file pass against the straightforward ones on
// random tables and buffers built to be hard: signatures that share prefixes or
// suffixes, overlap each other, repeat with a short period, are duplicated, or
// turn into one another when a hit raises their first byte by 2.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>

#include "engine/io/memory_file.h"
#include "engine/signatures/signature_matcher.h"
#include "engine/search/signature_search.h"
#include "engine/search/whole_file_scan.h"
#include "tests/support/positional_memory_file.h"
#include "tests/support/reference_search.h"

namespace zurn {
namespace {

using Signature = std::array<uint8_t, kSignatureLength>;

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  uint8_t Byte() { return static_cast<uint8_t>(rng_()); }
  // A small alphabet makes near misses and accidental partial matches common.
  uint8_t SmallByte() { return static_cast<uint8_t>(0x40 + Below(4)); }

  Signature Fresh() {
    Signature s;
    const bool small = Below(3) == 0;
    for (uint8_t& b : s) b = small ? SmallByte() : Byte();
    return s;
  }

  // A signature related to `base` in one of the ways that trip up searches.
  Signature Related(const Signature& base) {
    Signature s = base;
    switch (Below(7)) {
      case 0:  // same prefix, different tail
        for (int i = 12 + Below(12); i < 24; ++i) s[i] = SmallByte();
        break;
      case 1:  // same suffix, different head
        for (int i = 0, n = 1 + Below(12); i < n; ++i) s[i] = SmallByte();
        break;
      case 2: {  // overlap: base shifted left by k, new bytes behind
        const int k = 1 + Below(23);
        std::copy(base.begin() + k, base.end(), s.begin());
        for (int i = 24 - k; i < 24; ++i) s[i] = SmallByte();
        break;
      }
      case 3: {  // short period, so occurrences overlap themselves
        const int period = 1 + Below(4);
        for (int i = period; i < 24; ++i) s[i] = s[i - period];
        break;
      }
      case 4:  // what base becomes after a hit raised its first byte
        s[0] = static_cast<uint8_t>(s[0] + 2);
        break;
      case 5:  // an exact duplicate under another record
        break;
      default:
        s = Fresh();
        break;
    }
    return s;
  }

  VirusTable Table(int records) {
    VirusTable table;
    for (int i = 0; i < records; ++i) {
      VirusRecord r;
      r.signature = (i == 0 || Below(4) == 0) ? Fresh()
                    : Related(table.records[static_cast<size_t>(Below(i))].signature);
      const std::string name = "V" + std::to_string(i) + (Below(5) == 0 ? "_______!" : "");
      name.copy(r.name.data(), std::min(name.size(), kVirusNameLength));
      table.records.push_back(r);
    }
    return table;
  }

  // Background of small-alphabet or random bytes or zeros, with signatures of
  // the table (whole or cut short) planted at random places and often at `ends`.
  void Fill(uint8_t* bytes, size_t size, const VirusTable& table, const std::vector<size_t>& ends) {
    const int background = Below(3);
    for (size_t i = 0; i < size; ++i) {
      bytes[i] = background == 0 ? SmallByte() : background == 1 ? Byte() : 0;
    }
    if (table.records.empty() || size < kSignatureLength) return;
    const int plants = Below(12);
    for (int p = 0; p < plants; ++p) {
      const Signature& sig = table.records[static_cast<size_t>(Below(table.count()))].signature;
      size_t at = static_cast<size_t>(Below(static_cast<int>(size - kSignatureLength + 1)));
      if (!ends.empty() && Below(2) == 0) {
        // Around a boundary: ending at it, or straddling it by a few bytes.
        const size_t end = ends[static_cast<size_t>(Below(static_cast<int>(ends.size())))];
        const size_t shift = static_cast<size_t>(Below(24));
        if (end >= kSignatureLength && end - kSignatureLength + shift <= size - kSignatureLength) {
          at = end - kSignatureLength + shift;
        }
      }
      const size_t cut = Below(4) == 0 ? static_cast<size_t>(Below(24)) : kSignatureLength;
      std::copy_n(sig.begin(), cut, bytes + at);
    }
  }

 private:
  std::mt19937 rng_;
};

struct Checked {
  MemoryFile file;
  FileFlags flags;
  ScanContext ctx;
  explicit Checked(const VirusTable& table, std::vector<uint8_t> bytes = {})
      : file(std::move(bytes)), ctx(file, table, flags) {}
};

void ExpectSameState(const Checked& fast, const Checked& ref, const std::string& where) {
  EXPECT_STREQ(fast.ctx.VirusName(), ref.ctx.VirusName()) << where;
  EXPECT_EQ(fast.flags.removalStatus, ref.flags.removalStatus) << where;
  EXPECT_TRUE(fast.ctx.scanBuffer == ref.ctx.scanBuffer) << where;
}

TEST(SignatureSearchDifferential, RepeatedSearchesAgreeCallByCall) {
  Generator gen(20240601);
  for (int trial = 0; trial < 3000; ++trial) {
    VirusTable table = gen.Table(gen.Below(40));
    // Most trials use the prepared index; the rest the one built per call.
    if (trial % 4 != 0) table.Prepare();
    int length = gen.Below(4) == 0 ? static_cast<int>(kScanBufferSize) : gen.Below(2113);
    Checked fast(table), ref(table);
    gen.Fill(fast.ctx.scanBuffer.data(), kScanBufferSize, table, {static_cast<size_t>(length)});
    ref.ctx.scanBuffer = fast.ctx.scanBuffer;
    if (gen.Below(8) == 0) length = -gen.Below(100);

    // Each hit changes the buffer, so every later call depends on the earlier.
    for (int call = 0; call < 200; ++call) {
      const std::string where = "trial " + std::to_string(trial) + " call " + std::to_string(call);
      const CheckResult want = test::ReferenceSearchSignatures(ref.ctx, static_cast<int16_t>(length));
      ASSERT_EQ(SearchSignatures(fast.ctx, static_cast<int16_t>(length)), want) << where;
      ExpectSameState(fast, ref, where);
      if (want == CheckResult::Clean || HasFailure()) break;
    }
    if (HasFailure()) return;
  }
}

TEST(SignatureSearchDifferential, FullTableWithPlantedSignatures) {
  // 1456 records fill the index's buckets; hits must still go to the lowest record.
  Generator gen(77);
  VirusTable table = gen.Table(static_cast<int>(kMaxVirusRecords));
  table.Prepare();
  for (int trial = 0; trial < 200; ++trial) {
    Checked fast(table), ref(table);
    gen.Fill(fast.ctx.scanBuffer.data(), kScanBufferSize, table, {kScanBufferSize});
    ref.ctx.scanBuffer = fast.ctx.scanBuffer;
    for (int call = 0; call < 50; ++call) {
      const std::string where = "trial " + std::to_string(trial) + " call " + std::to_string(call);
      const CheckResult want = test::ReferenceSearchSignatures(ref.ctx, kScanBufferSize);
      ASSERT_EQ(SearchSignatures(fast.ctx, kScanBufferSize), want) << where;
      ExpectSameState(fast, ref, where);
      if (want == CheckResult::Clean || HasFailure()) break;
    }
    if (HasFailure()) return;
  }
}

TEST(WholeFileScanDifferential, DetectionAndCureAgreeByteForByte) {
  constexpr size_t kChunk = kScanBufferSize - kSignatureLength;
  std::vector<size_t> boundaries;
  for (size_t k = 1; k <= 12; ++k) boundaries.push_back(k * kChunk);
  Generator gen(9);
  for (int trial = 0; trial < 300; ++trial) {
    VirusTable table = gen.Table(1 + gen.Below(30));
    if (trial % 3 != 0) table.Prepare();
    std::vector<size_t> ends = boundaries;
    const size_t size = gen.Below(5) == 0 ? static_cast<size_t>(gen.Below(3)) * kChunk
                                          : static_cast<size_t>(gen.Below(12 * kChunk));
    ends.push_back(size);
    std::vector<uint8_t> bytes(size);
    gen.Fill(bytes.data(), size, table, ends);
    // Many occurrences: a second round of planting over the first.
    gen.Fill(bytes.data(), size / 2, table, ends);

    for (bool cure : {false, true}) {
      const std::string where = "trial " + std::to_string(trial) + (cure ? " cure" : " detect");
      Checked fast(table, bytes), ref(table, bytes);
      const uint8_t vba = static_cast<uint8_t>(gen.Below(2));
      fast.ctx.hasVbaOrWorkbook = ref.ctx.hasVbaOrWorkbook = vba;
      const CheckResult want = test::ReferenceScanWholeFile(ref.ctx, cure);
      ASSERT_EQ(ScanWholeFile(fast.ctx, cure), want) << where;
      EXPECT_STREQ(fast.ctx.VirusName(), ref.ctx.VirusName()) << where;
      EXPECT_EQ(fast.flags.removalStatus, ref.flags.removalStatus) << where;
      ASSERT_TRUE(fast.file.bytes() == ref.file.bytes()) << where;
      if (!cure) {
        EXPECT_TRUE(fast.file.bytes() == bytes) << where;
      }
    }
  }
}

TEST(SignatureSearchDifferential, FirstLookOccursExactlyWhereTheSearchFinds) {
  // Occurs must say true wherever Find finds a hit and false elsewhere, at
  // any length and alignment, the last bytes included.
  Generator gen(31);
  for (int trial = 0; trial < 400; ++trial) {
    VirusTable table = gen.Table(trial % 4 == 0 ? static_cast<int>(kMaxVirusRecords) : 1 + gen.Below(40));
    const SignatureMatcher matcher(table.records);
    const size_t size = static_cast<size_t>(gen.Below(6000));
    std::vector<uint8_t> bytes(size + 7);
    const size_t skew = static_cast<size_t>(gen.Below(8));
    gen.Fill(bytes.data() + skew, size, table, {size});
    const uint8_t* data = bytes.data() + skew;
    ASSERT_EQ(matcher.Occurs(data, size), matcher.Find(data, static_cast<int32_t>(size)).found())
        << "trial " << trial << " size " << size;
  }
}

TEST(SignatureSearchDifferential, IndexesBuiltOnFirstUseAnswerAlikeOnManyThreads) {
  // A matcher builds each index when a search first needs it: threads that
  // search a new one at once get what a matcher searched on one thread gives.
  Generator gen(8);
  const VirusTable table = gen.Table(static_cast<int>(kMaxVirusRecords));
  std::vector<uint8_t> bytes(1 << 16);
  for (uint8_t& b : bytes) b = gen.Byte();
  const Signature& later = table.records[900].signature;
  const Signature& earlier = table.records[700].signature;
  std::copy(later.begin(), later.end(), bytes.begin() + 1000);
  std::copy(earlier.begin(), earlier.end(), bytes.begin() + 40000);
  const auto length = static_cast<int32_t>(bytes.size());
  const SignatureMatcher alone(table.records);
  const SignatureHit want = alone.Find(bytes.data(), length);
  ASSERT_TRUE(want.found());
  ASSERT_TRUE(alone.Occurs(bytes.data(), bytes.size()));

  for (int round = 0; round < 4; ++round) {
    const SignatureMatcher shared(table.records);
    constexpr int kThreads = 8;
    SignatureHit hits[kThreads];
    bool occurs[kThreads] = {};
    bool occursInHead[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // Half look first, half search first, so either index may be built first.
        if (t % 2 == 0) occurs[t] = shared.Occurs(bytes.data(), bytes.size());
        hits[t] = shared.Find(bytes.data(), length);
        occursInHead[t] = shared.Occurs(bytes.data(), 1000 + kSignatureLength - 1);
        if (t % 2 == 1) occurs[t] = shared.Occurs(bytes.data(), bytes.size());
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(hits[t].record, want.record) << t;
      EXPECT_EQ(hits[t].position, want.position) << t;
      EXPECT_TRUE(occurs[t]) << t;
      EXPECT_FALSE(occursInHead[t]) << t;
    }
  }
}

// The whole-file pass over `bytes` read from memory as a file with a position
// (read ahead under the lock) or as one read by position (no lock), against
// the chunk-by-chunk pass: the same result, name and bytes after it.
void ExpectPassAgrees(const VirusTable& table, const std::vector<uint8_t>& bytes, bool byPosition, bool cure,
                      const std::string& where) {
  Checked ref(table, bytes);
  const CheckResult want = test::ReferenceScanWholeFile(ref.ctx, cure);
  FileFlags flags;
  if (byPosition) {
    test::PositionalMemoryFile file(bytes);
    ScanContext ctx(file, table, flags);
    ASSERT_EQ(ScanWholeFile(ctx, cure), want) << where;
    EXPECT_STREQ(ctx.VirusName(), ref.ctx.VirusName()) << where;
    ASSERT_TRUE(file.bytes() == ref.file.bytes()) << where;
  } else {
    MemoryFile file(bytes);
    ScanContext ctx(file, table, flags);
    ASSERT_EQ(ScanWholeFile(ctx, cure), want) << where;
    EXPECT_STREQ(ctx.VirusName(), ref.ctx.VirusName()) << where;
    ASSERT_TRUE(file.bytes() == ref.file.bytes()) << where;
  }
}

TEST(WholeFileScanDifferential, BlocksReadAheadAgreeWithTheChunkPassAcrossBlockEnds) {
  // Files of several 1 MiB blocks: signatures planted across the ends of the
  // blocks the pass reads ahead and passes over when they hold none.
  constexpr size_t kChunk = kScanBufferSize - kSignatureLength;
  constexpr size_t kBlock = kWholeFileChunksPerRead * kChunk;
  Generator gen(12);
  for (int trial = 0; trial < 12; ++trial) {
    VirusTable table = gen.Table(1 + gen.Below(30));
    table.Prepare();
    const size_t size = kBlock + static_cast<size_t>(gen.Below(static_cast<int>(2 * kBlock)));
    std::vector<size_t> ends = {kBlock, 2 * kBlock, size};
    std::vector<uint8_t> bytes(size);
    gen.Fill(bytes.data(), size, table, trial % 3 == 0 ? std::vector<size_t>{} : ends);
    for (bool cure : {false, true}) {
      const std::string where = "trial " + std::to_string(trial) + (cure ? " cure" : " detect");
      ExpectPassAgrees(table, bytes, trial % 2 == 0, cure, where);
    }
  }
}

TEST(WholeFileScanDifferential, ASignatureAcrossABlockEndAtEveryOffset) {
  // The first look sees each block's own bytes; an occurrence that begins in
  // the block before is found at the seam. Every start from ending at a
  // block's end to beginning there, at the end of a block that was searched
  // and of one that was passed over, each way of reading.
  constexpr size_t kChunk = kScanBufferSize - kSignatureLength;
  constexpr size_t kBlock = kWholeFileChunksPerRead * kChunk;
  Generator gen(24);
  VirusTable table = gen.Table(6);
  table.Prepare();
  std::vector<uint8_t> background(2 * kBlock + 3000);
  for (uint8_t& b : background) b = gen.Byte();
  const Signature& early = table.records[2].signature;
  for (size_t end : {kBlock, 2 * kBlock}) {
    for (size_t shift = 0; shift <= kSignatureLength; ++shift) {
      std::vector<uint8_t> bytes = background;
      const size_t at = end - kSignatureLength + shift;
      std::copy(early.begin(), early.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
      // A second one early in the file: the block before the second end is
      // searched, not passed over, and a cure writes in the first block.
      if (end == 2 * kBlock) std::copy(early.begin(), early.end(), bytes.begin() + 5000);
      for (bool byPosition : {false, true}) {
        for (bool cure : {false, true}) {
          const std::string where = "at " + std::to_string(at) + (byPosition ? " by position" : " locked") +
                                    (cure ? " cure" : " detect");
          ExpectPassAgrees(table, bytes, byPosition, cure, where);
          if (HasFailure()) return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zurn
