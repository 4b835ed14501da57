/*
 * Tests which directory entries count as Excel 5.0/95 module candidates (IsExcel5ModuleName) and
 * what InspectExcel5Project does with them. The tests check how much module text is searched,
 * which module is reported and when the project is Damaged. Doc builds a compound file, opens it
 * through OpenedDocument and loads a two-virus table. Its Project method keeps the ModuleFinding,
 * so tests can compare the recorded module's start and size with the builder's layout.
 */
#include "engine/excel/excel5_macro_check.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/opened_document.h"
#include "tests/support/test_records.h"

namespace zurn {
namespace {

using test::CompoundBuilder;
using test::Excel5Module;
using test::OpenedDocument;

// Two signatures with distinct names, so a test can tell which module was reported.
const auto kSig = test::SeededSignature(31);
const auto kOtherSig = test::SeededSignature(32);

// The signature's 24 bytes are placed at offset `at` of filler text that is textLength bytes long.
std::vector<uint8_t> ModuleWithSignature(size_t textLength, size_t at,
                                         const std::array<uint8_t, kSignatureLength>& sig) {
  Excel5Module m;
  m.text = test::FillerBytes(textLength);
  test::PlaceSignature(m.text, at, sig);
  return m.Build();
}

std::vector<uint8_t> CleanModule(size_t textLength = 300) {
  Excel5Module m;
  m.text = test::FillerBytes(textLength);
  return m.Build();
}

// A built document opened the way the check opens it, with the two test viruses.
struct Doc {
  // doc is declared before layout, so Build runs before layout() is read; the virus table is
  // filled once the document is open.
  explicit Doc(CompoundBuilder& b) : doc(b.Build()), layout(b.layout()) {
    EXPECT_TRUE(doc.Open());
    doc.table.records = {test::MakeRecord(kSig, "Excel.One"), test::MakeRecord(kOtherSig, "Excel.Two")};
  }
  // The whole finding is kept, so tests can check the module it points at as well as the result.
  CheckResult Project() {
    inspection = InspectExcel5Project(doc.ctx);
    return inspection.result;
  }
  ModuleFinding inspection;
  OpenedDocument doc;
  test::CompoundLayout layout;
};

// Only the name area is filled, one UTF-16 unit as two little-endian bytes; every other byte of
// the 128-byte entry stays zero.
std::array<uint8_t, 128> EntryNamed(const std::u16string& name) {
  std::array<uint8_t, 128> entry{};
  for (size_t i = 0; i < name.size(); ++i) {
    entry[2 * i] = static_cast<uint8_t>(name[i]);
    entry[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  return entry;
}

TEST(Excel5Inspection, ModuleNamesAreNineOrTenCharactersStartingWithNineLowerHexDigits) {
  struct Case {
    std::u16string name;
    bool candidate;
  } cases[] = {
      {u"0a1b2c3d4", true},
      {u"0a1b2c3d4e", true},
      {u"0a1b2c3d4Z", true},   // any tenth character
      {u"9f8e7d6c5", true},
      {u"0A1B2C3D4", false},   // capitals are not hexadecimal here
      {u"0a1b2c3d4ef", false}, // eleven characters
      {u"0a1b2c3d", false},    // eight characters
      {u"0a1b2c3dg", false},
      {u"Book", false},
      {u"", false},
      {u"\u04300a1b2c3d", true},  // only the low byte of a unit counts: 0x30 is '0'
  };
  for (const Case& c : cases) {
    auto entry = EntryNamed(c.name);
    // The name length is printed because a u16string cannot be streamed into the failure message.
    EXPECT_EQ(IsExcel5ModuleName(entry), c.candidate) << c.name.size();
  }
}

TEST(Excel5Inspection, NoModuleCandidateIsDamaged) {
  CompoundBuilder b;
  b.AddStream("Book", test::BiffStream().Bof().Eof().bytes());
  b.AddStream("_VBA_PROJECT/dir", test::FillerBytes(100));
  // Neither name qualifies (capitals, then eleven characters), and dir is no candidate either, so
  // the signatures in these streams do not prevent Damaged.
  b.AddStream("_VBA_PROJECT/0A1B2C3D4", ModuleWithSignature(300, 10, kSig));
  b.AddStream("_VBA_PROJECT/0a1b2c3d4ef", ModuleWithSignature(300, 10, kSig));
  Doc d(b);
  EXPECT_EQ(d.Project(), CheckResult::Damaged);
}

TEST(Excel5Inspection, FindsSignatureInModuleTextAndRecordsTheModule) {
  // The builder puts streams under 4000 bytes in the mini-stream, so both storage paths are
  // covered.
  for (size_t textLength : {size_t{300}, size_t{5000}}) {  // in the mini-stream and in sectors
    CompoundBuilder b;
    b.AddStream("Book", test::BiffStream().Bof().Eof().bytes());
    b.AddStream("_VBA_PROJECT/0a1b2c3d4", ModuleWithSignature(textLength, 100, kSig));
    Doc d(b);
    const auto& e = d.layout.Entry("_VBA_PROJECT/0a1b2c3d4");
    EXPECT_EQ(e.inMini, textLength < 4000);
    EXPECT_EQ(d.Project(), CheckResult::Infected) << textLength;
    EXPECT_STREQ(d.doc.ctx.VirusName(), "Excel.One");
    EXPECT_EQ(d.inspection.module.start, e.start);
    EXPECT_EQ(d.inspection.module.size, e.size);
  }
}

TEST(Excel5Inspection, SearchesOnlyTheFirst2112BytesOfTheText) {
  struct Case {
    size_t at;
    CheckResult expected;
  } cases[] = {{2088, CheckResult::Infected}, {2089, CheckResult::Clean}, {2100, CheckResult::Clean}};
  for (const Case& c : cases) {
    CompoundBuilder b;
    b.AddStream("_VBA_PROJECT/0a1b2c3d4", ModuleWithSignature(5000, c.at, kSig));
    Doc d(b);
    EXPECT_EQ(d.Project(), c.expected) << c.at;
  }
}

TEST(Excel5Inspection, TextShorterThan24BytesIsCleanEvenWhenFollowedBySignatureBytes) {
  // The 20 text bytes and the 4 bytes after them form a signature: only the
  // text may be searched.
  Excel5Module m;
  // The first 20 signature bytes form the whole text, and the last 4 are written just past it in
  // the built module.
  m.text.assign(kSig.begin(), kSig.begin() + 20);
  auto bytes = m.Build();
  std::copy(kSig.begin() + 20, kSig.end(), bytes.begin() + m.TextPos() + 20);
  CompoundBuilder b;
  b.AddStream("_VBA_PROJECT/0a1b2c3d4", bytes);
  Doc d(b);
  EXPECT_EQ(d.Project(), CheckResult::Clean);
}

TEST(Excel5Inspection, FirstInfectedModuleInDirectoryOrderIsReported) {
  CompoundBuilder b;
  b.AddStream("_VBA_PROJECT/00000000a", CleanModule());
  // Module b carries Excel.Two and comes before c, which carries Excel.One; reporting Excel.Two
  // shows the walk stops at the first hit.
  b.AddStream("_VBA_PROJECT/00000000b", ModuleWithSignature(400, 50, kOtherSig));
  b.AddStream("_VBA_PROJECT/00000000c", ModuleWithSignature(500, 50, kSig));
  Doc d(b);
  EXPECT_EQ(d.Project(), CheckResult::Infected);
  EXPECT_STREQ(d.doc.ctx.VirusName(), "Excel.Two");
  const auto& e = d.layout.Entry("_VBA_PROJECT/00000000b");
  EXPECT_EQ(d.inspection.module.start, e.start);
  EXPECT_EQ(d.inspection.module.size, e.size);
}

TEST(Excel5Inspection, WalkGoesOnAcrossDirectorySectorsAfterEachModule) {
  // Clean modules in the first directory sectors, the infected one several
  // sectors on; scattered chains make a lost walk position read wrong bytes.
  CompoundBuilder b;
  b.SetScatteredChains(true);
  for (int i = 0; i < 9; ++i) {
    // The sizes run from 200 to 5000 bytes, so some modules sit in the mini-stream and some in
    // sectors.
    b.AddStream("_VBA_PROJECT/00000000" + std::to_string(i), CleanModule(200 + 600 * i));
  }
  b.AddStream("_VBA_PROJECT/0000000ff", ModuleWithSignature(5000, 1000, kSig));
  Doc d(b);
  EXPECT_EQ(d.Project(), CheckResult::Infected);
  EXPECT_EQ(d.inspection.module.start, d.layout.Entry("_VBA_PROJECT/0000000ff").start);
}

TEST(Excel5Inspection, AllModulesCleanIsClean) {
  CompoundBuilder b;
  b.AddStream("_VBA_PROJECT/00000000a", CleanModule());
  b.AddStream("_VBA_PROJECT/00000000b", CleanModule(5000));
  Doc d(b);
  EXPECT_EQ(d.Project(), CheckResult::Clean);
  // With nothing found, the finding holds the last module walked.
  EXPECT_EQ(d.inspection.module.start, d.layout.Entry("_VBA_PROJECT/00000000b").start);
}

TEST(Excel5Inspection, ModuleThatCannotBeFollowedEndsTheProjectAsDamaged) {
  struct Case {
    const char* what;
    uint32_t skipA;
    uint16_t entryCount;
    uint32_t textLength;  // 0 = the real one
  } cases[] = {
      {"A points past the stream", 0x7FFFFFF0, 2, 0},
      {"L runs past the chain", 6, 2, 100000},
  };
  for (const Case& c : cases) {
    Excel5Module broken;
    // 6 is the untouched value; only cases whose skipA differs overwrite the field at byte 10
    // after Build.
    broken.skipA = 6;
    broken.text = test::FillerBytes(100);
    auto bytes = broken.Build();
    if (c.skipA != 6) test::SetU32(bytes, 10, c.skipA);
    if (c.textLength != 0) test::SetU32(bytes, broken.LengthPos(), c.textLength);
    CompoundBuilder b;
    b.AddStream("_VBA_PROJECT/00000000a", bytes);
    b.AddStream("_VBA_PROJECT/00000000b", ModuleWithSignature(300, 10, kSig));
    Doc d(b);
    // The broken first module ends the walk, so the infected second module is never reached and
    // the finding points at the broken one.
    EXPECT_EQ(d.Project(), CheckResult::Damaged) << c.what;
    EXPECT_EQ(d.inspection.module.start, d.layout.Entry("_VBA_PROJECT/00000000a").start);
  }
}

TEST(Excel5Inspection, CyclicDirectoryChainEnds) {
  CompoundBuilder b;
  for (int i = 0; i < 6; ++i) b.AddStream("_VBA_PROJECT/00000000" + std::to_string(i), CleanModule());
  auto bytes = b.Build();
  const auto& dir = b.layout().directorySectors;
  ASSERT_GE(dir.size(), 2u);
  // The directory chain is made circular; the inspection must still end and answer Clean.
  b.layout().SetFatEntry(bytes, dir.back(), dir.front());
  OpenedDocument doc(bytes);
  ASSERT_TRUE(doc.Open());
  EXPECT_EQ(InspectExcel5Project(doc.ctx).result, CheckResult::Clean);
}

}  // namespace
}  // namespace zurn
