/*
 * Exercises SearchSignatures, which looks for the 24-byte signatures of a VirusTable's records
 * inside the first `length` bytes of a ScanContext's scanBuffer. Each test builds a Fixture, fills
 * the table, places signatures in the buffer, then checks the CheckResult, the virus name and the
 * buffer. A found occurrence has its first byte raised by 2, so it no longer matches and the next
 * call moves on to the next occurrence or record. The shift-table test checks the skip distances
 * that the reference search builds.
 */
#include "engine/search/signature_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/io/memory_file.h"
#include "tests/support/reference_search.h"
#include "tests/support/test_records.h"

namespace zurn {
namespace {

using test::MakeRecord;
using test::SeededSignature;

// ctx is built from the three members above it, and the tests change table and read flags after
// construction; members are built in declaration order, so ctx must stay declared last.
struct Fixture {
  MemoryFile file;
  VirusTable table;
  FileFlags flags;
  ScanContext ctx{file, table, flags};

  // Copies the 24 signature bytes to scanBuffer[pos..pos+23] with no bounds check, so callers keep
  // pos + 24 within the buffer, as the case at 2088 does by ending at 2112.
  void Place(size_t pos, const std::array<uint8_t, kSignatureLength>& sig) {
    std::copy(sig.begin(), sig.end(), ctx.scanBuffer.begin() + pos);
  }
  // Narrows the int length to int16_t, the type SearchSignatures takes; the zero and negative
  // cases below keep their values through the cast.
  CheckResult Search(int length) { return SearchSignatures(ctx, static_cast<int16_t>(length)); }
  std::string Name() const { return ctx.VirusName(); }
};

// Each entry is 23 minus the last index holding that byte, or 24 for a byte the signature lacks.
// With values 10+j: 50 last sits at index 20, giving 3; 10 now last at 23 gives 0; 11 at index 1
// gives 22; 32 at index 22 gives 1; 0 and 255 never occur and give 24.
TEST(ShiftTable, HoldsDistanceFromLastOccurrenceToTheEnd) {
  std::array<uint8_t, kSignatureLength> sig{};
  for (size_t j = 0; j < sig.size(); ++j) sig[j] = static_cast<uint8_t>(10 + j);
  sig[3] = 50;
  sig[20] = 50;  // a later position overrides an earlier one
  sig[23] = 10;  // the first byte value again, now last
  test::ShiftTable t;
  test::BuildShiftTable(sig, t);
  EXPECT_EQ(t[0], 24);
  EXPECT_EQ(t[255], 24);
  EXPECT_EQ(t[50], 3);
  EXPECT_EQ(t[10], 0);
  EXPECT_EQ(t[11], 22);
  EXPECT_EQ(t[32], 1);  // sig[22]
}

// A signature counts only when placedAt + 24 <= length: 100 + 24 = 124 is found, 123 is not, and a
// length under 24, zero or negative tries no position at all.
TEST(SignatureSearch, FindsOnlyWithinLength) {
  const auto sig = SeededSignature(5);
  struct Case {
    int placedAt;
    int length;
    CheckResult want;
  } cases[] = {
      {0, 24, CheckResult::Infected},       // exactly fills the searched bytes
      {100, 124, CheckResult::Infected},    // ends exactly at length
      {100, 123, CheckResult::Clean},       // would run one byte past length
      {2088, 2112, CheckResult::Infected},  // the end of the buffer
      {0, 23, CheckResult::Clean},          // below 24: nothing is tried
      {0, 0, CheckResult::Clean},
      {0, -5, CheckResult::Clean},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.table.records = {MakeRecord(sig, "Found")};
    f.Place(static_cast<size_t>(c.placedAt), sig);
    EXPECT_EQ(f.Search(c.length), c.want) << c.placedAt << " " << c.length;
  }
}

TEST(SignatureSearch, FindsEveryAlignmentAmidNearMisses) {
  // Bytes that agree with the signature's tail force the one-step advance;
  // bytes from inside the signature give short skips.
  const auto sig = SeededSignature(11);
  for (size_t pos = 24; pos < 24 + 48; ++pos) {
    Fixture f;
    f.table.records = {MakeRecord(sig, "V")};
    // Every one of the first 200 bytes is some signature byte (index i*5 mod 24), so skips stay
    // short; the near miss just before pos differs only in its first byte, so its last 23 bytes
    // match. Positions 24 to 71 cover two whole signature widths of alignments.
    for (size_t i = 0; i < 200; ++i) f.ctx.scanBuffer[i] = sig[(i * 5) % 24];
    auto nearMiss = sig;
    nearMiss[0] ^= 1;
    f.Place(pos - 24, nearMiss);
    f.Place(pos, sig);
    EXPECT_EQ(f.Search(200), CheckResult::Infected) << pos;
    EXPECT_EQ(f.ctx.scanBuffer[pos], static_cast<uint8_t>(sig[0] + 2)) << pos;
  }
}

// Records are tried in table order, each over the whole length, so a at 500 wins over b at 10.
// Only a's first byte is raised, so the second call finds b, and with both marked the third is
// Clean.
TEST(SignatureSearch, FirstRecordInTableOrderWins) {
  Fixture f;
  const auto a = SeededSignature(1), b = SeededSignature(2);
  f.table.records = {MakeRecord(a, "First.In.Table"), MakeRecord(b, "Earlier.In.Buffer")};
  f.Place(10, b);
  f.Place(500, a);
  ASSERT_EQ(f.Search(1000), CheckResult::Infected);
  EXPECT_EQ(f.Name(), "First.In.Table");
  EXPECT_EQ(f.ctx.scanBuffer[500], static_cast<uint8_t>(a[0] + 2));
  EXPECT_EQ(f.ctx.scanBuffer[10], b[0]);
  ASSERT_EQ(f.Search(1000), CheckResult::Infected);
  EXPECT_EQ(f.Name(), "Earlier.In.Buffer");
  EXPECT_EQ(f.Search(1000), CheckResult::Clean);
}

// With one record, occurrences come back leftmost first: marking the one at 40 leaves 900 as the
// only match for the second call.
TEST(SignatureSearch, RepeatedSearchesWalkOccurrencesLeftToRight) {
  Fixture f;
  const auto sig = SeededSignature(3);
  f.table.records = {MakeRecord(sig, "Twice")};
  f.Place(40, sig);
  f.Place(900, sig);
  ASSERT_EQ(f.Search(2112), CheckResult::Infected);
  EXPECT_EQ(f.ctx.scanBuffer[40], static_cast<uint8_t>(sig[0] + 2));
  EXPECT_EQ(f.ctx.scanBuffer[900], sig[0]);
  ASSERT_EQ(f.Search(2112), CheckResult::Infected);
  EXPECT_EQ(f.ctx.scanBuffer[900], static_cast<uint8_t>(sig[0] + 2));
  EXPECT_EQ(f.Search(2112), CheckResult::Clean);
}

// The +2 mark wraps in uint8_t: 0xFE becomes 0x00 and 0xFF becomes 0x01, hence at most 1.
TEST(SignatureSearch, FirstMatchedByteWrapsAround) {
  for (uint8_t first : {uint8_t{0xFE}, uint8_t{0xFF}}) {
    Fixture f;
    auto sig = SeededSignature(4);
    sig[0] = first;
    f.table.records = {MakeRecord(sig, "Wrap")};
    f.Place(0, sig);
    ASSERT_EQ(f.Search(24), CheckResult::Infected);
    EXPECT_EQ(f.ctx.scanBuffer[0], static_cast<uint8_t>(first + 2));
    EXPECT_LE(f.ctx.scanBuffer[0], 1);
  }
}

// Only a '!' at index 8 sets kNotRemovable: 'TestNR.X!Keep' and 'Abcdefgh!' have it there, a '!'
// at 7 or 9 does not count, and '12345678' ends before index 8. The name is copied unchanged in
// every case.
TEST(SignatureSearch, OnlyAnExclamationMarkAtIndexEightMarksNonRemovable) {
  struct Case {
    const char* name;
    int8_t want;
  } cases[] = {
      {"Short!", kRemovalNone},
      {"TestNR.X!Keep", kNotRemovable},
      {"Abcdefgh!", kNotRemovable},
      {"Abcdefg!h", kRemovalNone},
      {"Abcdefghi!", kRemovalNone},
      {"12345678", kRemovalNone},
  };
  for (const Case& c : cases) {
    Fixture f;
    const auto sig = SeededSignature(6);
    f.table.records = {MakeRecord(sig, c.name)};
    f.Place(0, sig);
    ASSERT_EQ(f.Search(100), CheckResult::Infected) << c.name;
    EXPECT_EQ(f.flags.removalStatus, c.want) << c.name;
    EXPECT_EQ(f.Name(), c.name);
  }
}

// The name buffer is first filled with 'Z'; the name read back equals the 20 characters exactly,
// so the terminator was copied after them.
TEST(SignatureSearch, CopiesNameWithItsTerminatorOverALongerOne) {
  Fixture f;
  const auto sig = SeededSignature(8);
  f.table.records = {MakeRecord(sig, "ExactlyTwentyChars!!")};
  std::memset(f.ctx.virusName.data(), 'Z', f.ctx.virusName.size());
  f.Place(0, sig);
  ASSERT_EQ(f.Search(24), CheckResult::Infected);
  EXPECT_EQ(f.Name(), "ExactlyTwentyChars!!");
}

// With no records nothing can match, even in an all-zero buffer, and no name is set.
TEST(SignatureSearch, EmptyTableIsAlwaysClean) {
  Fixture f;
  f.ctx.scanBuffer.fill(0);
  EXPECT_EQ(f.Search(2112), CheckResult::Clean);
  EXPECT_EQ(f.Name(), "");
}

}  // namespace
}  // namespace zurn
