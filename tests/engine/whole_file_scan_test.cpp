#include "engine/search/whole_file_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "engine/io/memory_file.h"
#include "engine/search/signature_search.h"
#include "tests/support/file_without_peek.h"
#include "tests/support/test_records.h"

namespace zurn {
namespace {

using test::MakeRecord;
using test::SeededSignature;

constexpr size_t kChunk = 2088;

struct Fixture {
  explicit Fixture(size_t size, uint8_t fill = 0x41) : file(std::vector<uint8_t>(size, fill)) {}
  MemoryFile file;
  VirusTable table;
  FileFlags flags;
  ScanContext ctx{file, table, flags};

  void Place(size_t offset, const std::array<uint8_t, kSignatureLength>& sig) {
    std::copy(sig.begin(), sig.end(), file.bytes().begin() + static_cast<ptrdiff_t>(offset));
  }
  // Stale values that the pass must replace.
  void Dirty() {
    ctx.wordDocStart = 77;
    ctx.wordDocInMini = 1;
    ctx.infectedMacroIndex = 5;
  }
  void ExpectResetFields() const {
    EXPECT_EQ(ctx.wordDocStart, -1);
    EXPECT_EQ(ctx.wordDocInMini, 0);
    EXPECT_EQ(ctx.infectedMacroIndex, -1);
  }
};

TEST(WholeFileScan, FindsSignaturesAnywhereIncludingAcrossChunks) {
  const auto sig = SeededSignature(21);
  struct Case {
    size_t fileSize;
    size_t offset;
  } cases[] = {
      {24, 0},                       // the whole file is the signature
      {kChunk, kChunk - 24},         // a 2088-byte file is one chunk; end of it
      {10000, 0},                    // first bytes of the file
      {10000, kChunk - 10},          // straddles the first chunk boundary
      {10000, 2 * kChunk - 1},       // straddles the second boundary by 23 bytes
      {10000, 2 * kChunk},           // starts exactly at a chunk
      {10000, 10000 - 24},           // ends at the last byte, inside a short chunk
  };
  for (const Case& c : cases) {
    Fixture f(c.fileSize);
    f.table.records = {MakeRecord(sig, "Test.Raw")};
    f.Place(c.offset, sig);
    const auto before = f.file.bytes();
    f.Dirty();
    EXPECT_EQ(ScanWholeFile(f.ctx, false), CheckResult::Infected) << c.offset;
    EXPECT_STREQ(f.ctx.VirusName(), "Test.Raw");
    EXPECT_EQ(f.file.bytes(), before) << "detection never writes";
    f.ExpectResetFields();
  }
}

TEST(WholeFileScan, CleanFilesAndEmptyFile) {
  for (size_t size : {size_t{0}, size_t{23}, kChunk, kChunk + 1, size_t{50000}}) {
    Fixture f(size);
    f.table.records = {MakeRecord(SeededSignature(1), "None")};
    f.Dirty();
    EXPECT_EQ(ScanWholeFile(f.ctx, false), CheckResult::Clean) << size;
    f.ExpectResetFields();
  }
}

TEST(WholeFileScan, NotRemovableOnlyWhenTheCheckMetVbaOrWorkbook) {
  const auto sig = SeededSignature(2);
  for (uint8_t vba : {uint8_t{0}, uint8_t{1}}) {
    Fixture f(5000);
    f.table.records = {MakeRecord(sig, "Plain")};
    f.Place(3000, sig);
    f.ctx.hasVbaOrWorkbook = vba;
    ASSERT_EQ(ScanWholeFile(f.ctx, false), CheckResult::Infected);
    EXPECT_EQ(f.flags.removalStatus, vba ? kNotRemovable : kRemovalNone);
  }
}

TEST(WholeFileScan, CureAltersEveryOccurrenceAndNothingElse) {
  const auto a = SeededSignature(31), b = SeededSignature(32);
  Fixture f(20000);
  f.table.records = {MakeRecord(a, "A"), MakeRecord(b, "B")};
  const size_t hitsA[] = {100, 600, kChunk - 5, 3 * kChunk - 24};  // two in one chunk; straddling
  const size_t hitsB[] = {300, 2 * kChunk + 1, 20000 - 24};
  for (size_t o : hitsA) f.Place(o, a);
  for (size_t o : hitsB) f.Place(o, b);
  auto want = f.file.bytes();
  for (size_t o : hitsA) want[o] = static_cast<uint8_t>(a[0] + 2);
  for (size_t o : hitsB) want[o] = static_cast<uint8_t>(b[0] + 2);
  f.Dirty();

  EXPECT_EQ(ScanWholeFile(f.ctx, true), CheckResult::Clean);
  EXPECT_EQ(f.file.bytes(), want);
  EXPECT_EQ(f.file.Size(), 20000);
  f.ExpectResetFields();
  EXPECT_EQ(ScanWholeFile(f.ctx, false), CheckResult::Clean);
}

TEST(WholeFileScan, ZeroFillBeforeTheFirstChunkIsNoOccurrence) {
  // A signature of zero bytes matches the zero carry-over that stands before
  // the first chunk; only runs of zeros inside the file count.
  const std::array<uint8_t, kSignatureLength> zeros{};
  {
    Fixture f(3000, 0x41);
    f.table.records = {MakeRecord(zeros, "Zero.Sig!")};
    EXPECT_EQ(ScanWholeFile(f.ctx, false), CheckResult::Clean);
    EXPECT_EQ(f.flags.removalStatus, kRemovalNone);
    EXPECT_STREQ(f.ctx.VirusName(), "");
  }
  {
    // A signature that starts with zeros and ends with the file's first bytes.
    auto sig = SeededSignature(40);
    std::fill_n(sig.begin(), 10, 0);
    Fixture f(3000, 0x41);
    std::copy(sig.begin() + 10, sig.end(), f.file.bytes().begin());
    f.table.records = {MakeRecord(sig, "Edge")};
    EXPECT_EQ(ScanWholeFile(f.ctx, false), CheckResult::Clean);
  }
  {
    Fixture f(3000, 0x41);
    std::fill_n(f.file.bytes().begin() + 2500, 24, 0);
    f.table.records = {MakeRecord(zeros, "Zero")};
    EXPECT_EQ(ScanWholeFile(f.ctx, false), CheckResult::Infected);
  }
}

TEST(WholeFileScan, CureOfAllZeroSignatureOnZeroFileEnds) {
  // Every hit alters a byte, so cure terminates; no byte before the file's start
  // exists to be written, and the carry-over bytes go back to where they belong.
  const std::array<uint8_t, kSignatureLength> zeros{};
  Fixture f(3 * kChunk + 100, 0);
  f.table.records = {MakeRecord(zeros, "Zero")};
  EXPECT_EQ(ScanWholeFile(f.ctx, true), CheckResult::Clean);
  EXPECT_EQ(f.file.Size(), static_cast<int64_t>(3 * kChunk + 100));
  EXPECT_EQ(ScanWholeFile(f.ctx, false), CheckResult::Clean);
  // Occurrences overlap: once the leftmost is altered, the one a byte further
  // on still matches, so every byte that starts a run of 24 zeros is raised.
  const auto& bytes = f.file.bytes();
  const size_t lastStart = bytes.size() - kSignatureLength;
  for (size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(bytes[i], i <= lastStart ? 2 : 0) << i;
  }
}

TEST(WholeFileScan, FailingReadIsFileError) {
  Fixture f(5000);
  f.table.records = {MakeRecord(SeededSignature(1), "X")};
  f.file.FailReads(true);
  f.Dirty();
  EXPECT_EQ(ScanWholeFile(f.ctx, false), CheckResult::FileError);
  f.ExpectResetFields();
}

TEST(WholeFileScan, CureIgnoresFailingWritesAndGoesOn) {
  const auto sig = SeededSignature(7);
  Fixture f(9000);
  f.table.records = {MakeRecord(sig, "X")};
  f.Place(100, sig);
  f.Place(7000, sig);
  f.file.FailWrites(true);
  EXPECT_EQ(ScanWholeFile(f.ctx, true), CheckResult::Clean);
  f.file.FailWrites(false);
  EXPECT_EQ(ScanWholeFile(f.ctx, false), CheckResult::Infected);  // the next check shows it
}

// Reads many chunks at once: hits on either side of a read's end, and the
// bytes a cure writes, are those of the one-chunk reader.
TEST(WholeFileScan, BlockReadsFindAndCureWhatSingleChunkReadsDo) {
  const auto a = SeededSignature(51), b = SeededSignature(52);
  const size_t block = kWholeFileChunksPerRead * kChunk;
  const size_t size = 2 * block + 5000;
  const size_t hits[] = {block - 24, block - 10, block + 3, 2 * block - 1, size - 24};
  const auto search = [](ScanContext& c, int16_t length) { return SearchSignatures(c, length); };
  for (size_t at : hits) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> cured[2];
    std::string names[2];
    for (size_t chunksPerRead : {size_t{1}, kWholeFileChunksPerRead}) {
      const int reader = chunksPerRead == 1 ? 0 : 1;
      Fixture f(size);
      f.table.records = {MakeRecord(a, "A"), MakeRecord(b, "B")};
      f.Place(at, a);
      f.Place(at - 100, b);
      EXPECT_EQ(ScanWholeFileWith(f.ctx, false, search, chunksPerRead), CheckResult::Infected);
      names[reader] = f.ctx.VirusName();
      EXPECT_EQ(ScanWholeFileWith(f.ctx, true, search, chunksPerRead), CheckResult::Clean);
      cured[reader] = f.file.bytes();
    }
    EXPECT_EQ(names[0], names[1]);
    EXPECT_TRUE(cured[0] == cured[1]);
    EXPECT_EQ(cured[0][at], static_cast<uint8_t>(a[0] + 2));
  }
}

// A file whose reads fail from some offset on.
class BadFromFile final : public FileIO {
 public:
  BadFromFile(std::vector<uint8_t> bytes, uint64_t badFrom) : file_(std::move(bytes)), badFrom_(badFrom) {}
  bool Seek(uint64_t offset) override { return file_.Seek(offset); }
  uint64_t Tell() const override { return file_.Tell(); }
  int64_t Read(void* buffer, size_t count) override {
    if (file_.Tell() + count > badFrom_) return -1;
    return file_.Read(buffer, count);
  }
  int64_t Write(const void* buffer, size_t count) override { return file_.Write(buffer, count); }
  int64_t Size() override { return file_.Size(); }

 private:
  MemoryFile file_;
  uint64_t badFrom_;
};

TEST(WholeFileScan, AReadErrorStillLetsTheChunksBeforeItBeSearched) {
  const auto sig = SeededSignature(9);
  std::vector<uint8_t> bytes(50 * kChunk, 0x41);
  std::copy(sig.begin(), sig.end(), bytes.begin() + 20 * kChunk);
  VirusTable table;
  table.records = {MakeRecord(sig, "Before.Bad")};
  FileFlags flags;
  {
    BadFromFile file(bytes, 30 * kChunk);  // the signature lies before the bad spot
    ScanContext ctx(file, table, flags);
    EXPECT_EQ(ScanWholeFile(ctx, false), CheckResult::Infected);
    EXPECT_STREQ(ctx.VirusName(), "Before.Bad");
  }
  {
    BadFromFile file(bytes, 10 * kChunk);
    ScanContext ctx(file, table, flags);
    EXPECT_EQ(ScanWholeFile(ctx, false), CheckResult::FileError);
  }
}

// A file held in memory is searched in place from the chunk where the first
// look saw a signature; a file that is read gets every chunk searched. Both
// must name the same virus, whatever lies where: several signatures, the
// later record first, side by side, across chunk edges, near the start.
TEST(WholeFileScan, InPlaceSearchNamesWhatTheReadSearchNames) {
  const std::array<std::array<uint8_t, kSignatureLength>, 3> sigs = {SeededSignature(31), SeededSignature(32),
                                                                    SeededSignature(33)};
  VirusTable table;
  table.records = {MakeRecord(sigs[0], "First.Record"), MakeRecord(sigs[1], "Second.Record"),
                   MakeRecord(sigs[2], "Third.Record")};
  std::mt19937 rng(2088);
  for (const size_t size : {size_t{100}, kChunk + 30, 7 * kChunk + 11, 40 * kChunk}) {
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t> bytes(size);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
      const int placed = static_cast<int>(rng() % 4);
      for (int k = 0; k < placed; ++k) {
        // Near a chunk edge half of the time.
        size_t at = rng() % (size - kSignatureLength + 1);
        if (rng() % 2 == 0) at = std::min(size - kSignatureLength, at / kChunk * kChunk + rng() % 48);
        const auto& sig = sigs[rng() % sigs.size()];
        std::copy(sig.begin(), sig.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
      }
      FileFlags flags;
      MemoryFile inMemory(bytes);
      ScanContext inPlace(inMemory, table, flags);
      test::FileWithoutPeek readFile(bytes);
      ScanContext read(readFile, table, flags);
      const CheckResult expected = ScanWholeFile(read, false);
      ASSERT_EQ(ScanWholeFile(inPlace, false), expected) << size << " round " << round;
      if (expected == CheckResult::Infected) {
        ASSERT_STREQ(inPlace.VirusName(), read.VirusName()) << size << " round " << round;
      }
      EXPECT_EQ(inMemory.bytes(), bytes);
    }
  }
}

}  // namespace
}  // namespace zurn
