#include "engine/excel/book_stream_check.h"

#include <gtest/gtest.h>

#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/opened_document.h"
#include "tests/support/test_records.h"

namespace zurn {
namespace {

using test::BiffStream;
using test::kBiffName;

const auto kSig = test::SeededSignature(41);

// Runs the inspection on `book` placed as the "Book" stream of a document.
CheckResult Inspect(const BiffStream& book) {
  test::CompoundBuilder b;
  b.AddStream("Book", book.bytes());
  test::OpenedDocument doc(b.Build());
  EXPECT_TRUE(doc.Open());
  doc.table.records = {test::MakeRecord(kSig, "Book.Names")};
  const auto& e = b.layout().Entry("Book");
  doc.ctx.curStart = 1234;
  doc.ctx.curInMini = 7;
  const CheckResult r = InspectBookStream(doc.ctx, e.start, e.size);
  EXPECT_EQ(doc.ctx.curStart, 1234) << "curStart restored";
  EXPECT_EQ(doc.ctx.curInMini, 7) << "curInMini restored";
  return r;
}

// Records that end a workbook after its names. Each record is read as 52
// bytes, so the stream goes on well past the record that ends a name block.
BiffStream& Tail(BiffStream& s) { return s.Record(0x0042, 2).Record(0x003C, 100).Eof(); }

// Bof, `before` other records, the anchor, a clean name, the matching name,
// `namesAfter` more names, then the tail.
BiffStream Book(int before, int namesAfter) {
  BiffStream s;
  s.Bof();
  for (int i = 0; i < before; ++i) s.Record(0x0042, 2);
  s.Anchor().Names(1, 30).Names(1).Name(kSig, 10).Names(namesAfter);
  Tail(s);
  return s;
}

TEST(BookInspection, VirusNeedsABlockOfExactlyFourteenNameRecords) {
  struct Case {
    int namesAfter;
    CheckResult expected;
  } cases[] = {
      {13, CheckResult::Infected},
      {12, CheckResult::Clean},
      {14, CheckResult::Clean},
      {20, CheckResult::Clean},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Inspect(Book(0, c.namesAfter)), c.expected) << c.namesAfter;
  }
}

TEST(BookInspection, BlockCutByTheEndOfTheStreamIsClean) {
  BiffStream s;
  s.Bof().Anchor().Name(kSig, 0).Names(13);
  EXPECT_EQ(Inspect(s), CheckResult::Clean);
}

TEST(BookInspection, AnchorMustBeAmongTheFirst32Records) {
  // Bof + 30 others puts the anchor at record 32 (index 31); one more moves it out.
  EXPECT_EQ(Inspect(Book(30, 13)), CheckResult::Infected);
  EXPECT_EQ(Inspect(Book(31, 13)), CheckResult::Clean);
}

TEST(BookInspection, OnlyAnchorOfLengthSixCounts) {
  BiffStream s;
  s.Bof().Record(test::kBiffAnchor, 7).Name(kSig, 0).Names(13);
  Tail(s);
  EXPECT_EQ(Inspect(s), CheckResult::Clean);
}

TEST(BookInspection, OnlyNameRecordsOfLength50AreSearched) {
  auto data = test::FillerBytes(51);
  test::PlaceSignature(data, 0, kSig);
  BiffStream s;
  s.Bof().Anchor().Record(kBiffName, data).Names(13);
  Tail(s);
  EXPECT_EQ(Inspect(s), CheckResult::Clean);
}

TEST(BookInspection, SearchCoversTheHeaderAndTheFirst46DataBytes) {
  // Data offset 22 ends the signature at record byte 50; 23 reaches past it.
  for (auto [at, expected] : {std::pair{size_t{22}, CheckResult::Infected},
                              std::pair{size_t{23}, CheckResult::Clean}}) {
    BiffStream s;
    s.Bof().Anchor().Name(kSig, at).Names(13);
    Tail(s);
    EXPECT_EQ(Inspect(s), expected) << at;
  }
}

TEST(BookInspection, OversizedOrUnreadableRecordsEndAsClean) {
  BiffStream oversizedBeforeAnchor;
  oversizedBeforeAnchor.Bof().Header(0x0042, 8321).Anchor().Name(kSig, 0).Names(13);
  Tail(oversizedBeforeAnchor);
  EXPECT_EQ(Inspect(oversizedBeforeAnchor), CheckResult::Clean);

  BiffStream lengthPastTheChain;  // the walk would jump far beyond the stream
  lengthPastTheChain.Bof().Anchor().Header(0x0042, 8000).Name(kSig, 0).Names(13);
  Tail(lengthPastTheChain);
  EXPECT_EQ(Inspect(lengthPastTheChain), CheckResult::Clean);

  BiffStream longRecordAllowed;  // 8320 is still followed
  longRecordAllowed.Bof().Record(0x0042, 8320).Anchor().Name(kSig, 0).Names(13);
  Tail(longRecordAllowed);
  EXPECT_EQ(Inspect(longRecordAllowed), CheckResult::Infected);
}

TEST(BookInspection, WorksInTheMiniStreamAndInRegularSectors) {
  const BiffStream small = Book(3, 13);
  ASSERT_LT(small.size(), 4096u);
  EXPECT_EQ(Inspect(small), CheckResult::Infected);
  BiffStream large;
  large.Bof().Record(0x0042, 5000).Anchor().Names(2).Name(kSig, 5).Names(13);
  Tail(large);
  ASSERT_GT(large.size(), 4096u);
  EXPECT_EQ(Inspect(large), CheckResult::Infected);
}

}  // namespace
}  // namespace zurn
