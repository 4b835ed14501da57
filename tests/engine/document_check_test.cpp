// The check with its real inspectors on built Word 6/95 documents: the FIB
// decides how (and whether) the macro table is inspected.

#include "engine/check/document_check.h"

#include <gtest/gtest.h>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_layout.h"
#include "engine/io/memory_file.h"
#include "tests/support/excel_builder.h"
#include "tests/support/reads_at.h"
#include "tests/support/sample_documents.h"
#include "tests/support/test_records.h"
#include "tests/support/word6_builder.h"

namespace zurn {
namespace {

const auto kSig = test::SeededSignature(81);

TEST(DocumentCheckWord6, FibDecidesHowTheMacrosAreInspected) {
  struct Case {
    const char* what;
    uint16_t ident;
    bool encrypted;
    CheckResult expected;
  } cases[] = {
      {"Word 6/95", test::kWord6Ident, false, CheckResult::Infected},
      {"identifier 0 counts as Word 6/95", 0, false, CheckResult::Infected},
      {"encrypted", test::kWord6Ident, true, CheckResult::PasswordProtected},
      {"unknown identifier: raw pass still finds the text", 0x1234, false, CheckResult::Infected},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> text = test::FillerBytes(200);
    test::PlaceSignature(text, 50, kSig);
    test::Word6Document d;
    d.ident = c.ident;
    d.encrypted = c.encrypted;
    d.macros = {test::MakeMacro("AutoOpen", test::FillerBytes(80)),
                test::MakeMacro("FileSave", text)};
    const test::Word6Built built = test::BuildWord6(d);

    MemoryFile file(built.file);
    VirusTable table;
    table.records = {test::MakeRecord(kSig, "Word6.Check")};
    FileFlags flags;
    ScanContext ctx(file, table, flags);
    CheckDocument(ctx);
    EXPECT_EQ(ctx.result, c.expected) << c.what;
    EXPECT_EQ(file.bytes(), built.file) << c.what;
    EXPECT_TRUE(ctx.fatSectorList.empty()) << c.what;
    if (c.expected == CheckResult::Infected && c.ident != 0x1234) {
      EXPECT_EQ(ctx.infectedMacroIndex, 1) << c.what;
      EXPECT_EQ(ctx.wordDocStart, built.WordDocument().start) << c.what;
    }
  }
}

// The directory is read once per check, however many inspectors look at it:
// the document walk, the Word 97 table and module look-ups, the Office 97
// project walk and the project reader all go over the list read with the
// tables. An empty database lets every inspector run to its end.
TEST(DocumentCheck, ReadsTheDirectoryOncePerCheck) {
  std::string error;
  const auto documents = test::BuildShippedSampleDocuments(error);
  ASSERT_FALSE(documents.empty()) << error;
  int compound = 0;
  for (const auto& d : documents) {
    SCOPED_TRACE(d.path);
    if (d.bytes.size() < kCompoundHeaderSize) continue;
    const int32_t dirStart = LoadI32(d.bytes.data() + kHeaderDirStart);
    MemoryFile file(d.bytes);
    test::ReadsAt counted(file, (static_cast<uint64_t>(dirStart) + 1) * kSectorSize);
    VirusTable none;
    FileFlags flags;
    ScanContext ctx(counted, none, flags);
    CheckDocumentWithProjects(ctx);
    EXPECT_NE(ctx.result, CheckResult::Infected);
    EXPECT_LE(counted.reads, 1);
    compound += counted.reads;
  }
  EXPECT_GE(compound, 5);  // the Word 6/95, Word 97 and Excel samples
}

}  // namespace
}  // namespace zurn
