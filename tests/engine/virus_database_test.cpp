/*
 * Checks that LoadVirusDatabase turns a database image into a VirusTable. Images come from the
 * writer helpers or are scrambled by hand, and are loaded from memory or a host path. A good image
 * must give 0, the same records in order, and a built matcher. Each listed broken image must give
 * -1 and leave the table empty, even one that held records before. A record is 64 bytes behind a
 * 48-byte section header: a 24-byte signature, then 20 name bytes.
 */
#include "engine/signatures/virus_database.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/base/byte_order.h"
#include "engine/signatures/database_diagnosis.h"
#include "engine/signatures/database_keys.h"
#include "engine/signatures/database_writer.h"
#include "engine/io/memory_file.h"
#include "engine/signatures/signature_matcher.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_records.h"

namespace zurn {
namespace {

using test::MakeRecord;
using test::SeededSignature;

std::vector<VirusRecord> SampleRecords() {
  return {MakeRecord(SeededSignature(1), "Alpha"),
          MakeRecord(SeededSignature(2), "ExactlyTwentyChars!!"),
          MakeRecord(SeededSignature(3), "NonRem.X!Keep")};
}

// Besides signature and name, requires the byte just past the name field to be zero, so a name
// filling all 20 bytes, like the second sample, still ends.
void ExpectSameRecords(const VirusTable& table, const std::vector<VirusRecord>& want) {
  ASSERT_EQ(table.count(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(table.records[i].signature, want[i].signature) << i;
    EXPECT_EQ(table.records[i].Name(), want[i].Name()) << i;
    EXPECT_EQ(table.records[i].name[kVirusNameLength], '\0') << i;
  }
}

int16_t Load(std::vector<uint8_t> image, VirusTable& table) {
  MemoryFile file(std::move(image));
  return LoadVirusDatabase(file, table);
}

TEST(VirusDatabase, LoadsRecordsWrittenByTheWriter) {
  auto records = SampleRecords();
  VirusTable table;
  ASSERT_EQ(Load(BuildDatabaseImage(records), table), 0);
  ExpectSameRecords(table, records);
  EXPECT_EQ(table.records[1].Name().size(), 20u);  // all 20 bytes are characters
  EXPECT_TRUE(table.records[2].IsNonRemovable());
  ASSERT_NE(table.Matcher(), nullptr) << "the loader builds the search index";
  EXPECT_EQ(table.Matcher()->recordCount(), records.size());
}

TEST(VirusDatabase, DescramblesWithTheDocumentedKeyArithmetic) {
  // One record scrambled by hand: stored = ((plain ^ X) + S), keys step after each byte.
  std::vector<uint8_t> plain(64);
  for (size_t i = 0; i < 64; ++i) plain[i] = static_cast<uint8_t>(i * 7 + 3);
  // Byte 24 starts the name field; the zero at 25 ends it, so the loaded name is "Q".
  plain[24] = 'Q';
  plain[25] = 0;
  std::vector<uint8_t> image;
  // Header of one record section: 48 header bytes plus one 64-byte record, count 1.
  AppendSectionHeader(image, 48 + 64, 1, 1);
  uint8_t s = kInitialSubtractKey, x = kInitialXorKey;
  for (uint8_t b : plain) {
    // Both keys wrap modulo 256 through the uint8_t casts; undoing this takes (stored - s) ^ x
    // with the keys stepped the same way.
    image.push_back(static_cast<uint8_t>((b ^ x) + s));
    x = static_cast<uint8_t>(x + kXorKeyStep);
    s = static_cast<uint8_t>(s + kSubtractKeyStep);
  }
  VirusTable table;
  ASSERT_EQ(Load(image, table), 0);
  ASSERT_EQ(table.count(), 1);
  EXPECT_TRUE(std::equal(table.records[0].signature.begin(), table.records[0].signature.end(),
                         plain.begin()));
  EXPECT_EQ(table.records[0].Name(), "Q");
}

TEST(VirusDatabase, KeysRunOnAcrossRecords) {
  std::vector<VirusRecord> same(2, MakeRecord(SeededSignature(9), "Twin"));
  auto body = ScrambleRecords(same);
  ASSERT_EQ(body.size(), 128u);
  // Both records are equal in plain form, so differing scrambled halves show the keys step on from
  // the first record into the second rather than restarting.
  EXPECT_FALSE(std::equal(body.begin(), body.begin() + 64, body.begin() + 64));
  VirusTable table;
  ASSERT_EQ(Load(BuildDatabaseImage(same), table), 0);
  ExpectSameRecords(table, same);
}

TEST(VirusDatabase, StepsOverSkippedSections) {
  auto records = SampleRecords();
  DatabaseImageOptions options;
  options.skippedSectionLengths = {48, 200, 48};  // 48: the next header follows at once
  VirusTable table;
  ASSERT_EQ(Load(BuildDatabaseImage(records, options), table), 0);
  ExpectSameRecords(table, records);
}

TEST(VirusDatabase, IgnoresUnreadHeaderBytesAndRecordPadding) {
  auto records = SampleRecords();
  auto image = BuildDatabaseImage(records);
  for (size_t off : {8, 12, 20, 22, 26, 40, 47}) image[off] = 0xA5;  // header bytes not read
  // Bytes 44..63 of a record are not used: changing them changes nothing.
  image[48 + 44] ^= 0xFF;
  // Last byte of the second record: 48 header bytes, 64 for the first record, then offset 63.
  image[48 + 64 + 63] ^= 0xFF;
  VirusTable table;
  ASSERT_EQ(Load(image, table), 0);
  ExpectSameRecords(table, records);
}

// The record section's length, its count and the end of the file must agree.
TEST(VirusDatabase, LengthCountAndFileEndThatDisagreeAreRefused) {
  const auto records = SampleRecords();
  const auto good = BuildDatabaseImage(records);
  struct Case {
    const char* what;  // also what the diagnosis names
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  // Each value disagrees with the real 48 + 3 * 64 = 240: smaller than a header, nearly the whole
  // 32-bit range, and one record more than there is.
  for (uint32_t length : {0u, 1u, 0xFFFFFFFFu, static_cast<uint32_t>(good.size() + 64)}) {
    cases.push_back({"length", good});
    StoreU32(cases.back().image.data() + 4, length);
  }
  // Count 1 with a length of one record leaves the other two records' bytes after the section.
  cases.push_back({"after", good});
  StoreU16(cases.back().image.data() + 24, 1);
  StoreU32(cases.back().image.data() + 4, 48 + 64);
  // Bytes past the record section's end are refused, as stray records are.
  cases.push_back({"after", good});
  cases.back().image.insert(cases.back().image.end(), {'J', 'U', 'N', 'K'});
  for (const Case& c : cases) {
    VirusTable table;
    EXPECT_EQ(Load(c.image, table), -1) << c.what;
    EXPECT_EQ(table.count(), 0) << c.what;
    MemoryFile file(c.image);
    // The diagnosis must contain the case's word; the second call only supplies the text printed
    // on failure.
    EXPECT_NE(DiagnoseVirusDatabase(file).find(c.what), std::string::npos) << DiagnoseVirusDatabase(file);
  }
}

TEST(VirusDatabase, EmptyRecordSectionLoadsAnEmptyTable) {
  VirusTable table;
  table.records.push_back(MakeRecord(SeededSignature(1), "Stale"));
  // Stale entries are dropped even when the image holds no records.
  EXPECT_EQ(Load(BuildDatabaseImage({}), table), 0);
  EXPECT_EQ(table.count(), 0);
}

TEST(VirusDatabase, LoadsTheLargestTable) {
  std::vector<VirusRecord> records;
  for (uint32_t i = 0; i < kMaxVirusRecords; ++i) {
    records.push_back(MakeRecord(SeededSignature(i), "R" + std::to_string(i)));
  }
  VirusTable table;
  ASSERT_EQ(Load(BuildDatabaseImage(records), table), 0);
  ExpectSameRecords(table, records);
}

struct BadImage {
  const char* what;
  std::vector<uint8_t> (*make)();
};

std::vector<uint8_t> Good() { return BuildDatabaseImage(SampleRecords()); }

// Each maker returns an image to be refused; most damage one field of a good sample image.
const BadImage kBadImages[] = {
    {"empty file", [] { return std::vector<uint8_t>{}; }},
    {"header cut short", [] { auto v = Good(); v.resize(47); return v; }},
    {"bad magic", [] { auto v = Good(); v[3] = 'C'; return v; }},
    {"last record one byte short", [] { auto v = Good(); v.pop_back(); return v; }},
    {"file ends before a record section",
     [] {
       std::vector<uint8_t> v;
       // A header-only section with nothing after it, so no record section is ever reached.
       AppendSectionHeader(v, 48, 2, 0);
       return v;
     }},
    {"bad magic before a good record section",
     [] {
       DatabaseImageOptions o;
       // The damaged magic is in the skipped section's header; the good record section behind it
       // does not rescue the file.
       o.skippedSectionLengths = {64};
       auto v = BuildDatabaseImage(SampleRecords(), o);
       v[0] = 'X';
       return v;
     }},
    {"skipped section shorter than its header",
     [] {
       DatabaseImageOptions o;
       o.skippedSectionLengths = {48};
       auto v = BuildDatabaseImage(SampleRecords(), o);
       // A length of 47 cannot hold even the section's own 48-byte header.
       StoreU32(v.data() + 4, 47);
       return v;
     }},
    {"skipped section of length 0",
     [] {
       DatabaseImageOptions o;
       o.skippedSectionLengths = {48};
       auto v = BuildDatabaseImage(SampleRecords(), o);
       // A length of 0 would leave the next header at this same offset.
       StoreU32(v.data() + 4, 0);
       return v;
     }},
    {"skipped section reaching past the end",
     [] {
       DatabaseImageOptions o;
       o.skippedSectionLengths = {48};
       auto v = BuildDatabaseImage(SampleRecords(), o);
       StoreU32(v.data() + 4, 0xFFFFFFFF);
       return v;
     }},
    {"more records than the table holds",
     [] {
       std::vector<VirusRecord> r(kMaxVirusRecords + 1);
       return BuildDatabaseImage(r);
     }},
};

TEST(VirusDatabase, RefusesBrokenFilesAndLeavesTheTableEmpty) {
  for (const BadImage& bad : kBadImages) {
    VirusTable table;
    // The stale record shows that a failed load also clears what the table held.
    table.records.push_back(MakeRecord(SeededSignature(1), "Stale"));
    EXPECT_EQ(Load(bad.make(), table), -1) << bad.what;
    EXPECT_EQ(table.count(), 0) << bad.what;
  }
}

TEST(VirusDatabase, FailingReadsFail) {
  MemoryFile file(Good());
  file.FailReads(true);
  VirusTable table;
  EXPECT_EQ(LoadVirusDatabase(file, table), -1);
}

TEST(VirusDatabase, LoadsFromAHostPath) {
  test::TempDir dir;
  const std::string path = dir / "PXDRV1.OXD";
  DatabaseImageOptions o;
  o.skippedSectionLengths = {100};
  auto image = BuildDatabaseImage(SampleRecords(), o);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  VirusTable table;
  ASSERT_EQ(LoadVirusDatabase(path, table), 0);
  ExpectSameRecords(table, SampleRecords());

  // This failed load also empties the table that the previous call filled.
  EXPECT_EQ(LoadVirusDatabase(dir / "missing.oxd", table), -1);
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(LoadVirusDatabase(dir.path(), table), -1);  // a folder is no database
}

}  // namespace
}  // namespace zurn
