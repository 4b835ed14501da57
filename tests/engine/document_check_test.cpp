// The check with its real inspectors on built Word 6/95 documents: the FIB
// decides how (and whether) the macro table is inspected.

#include "engine/document_check.h"

#include <gtest/gtest.h>

#include "engine/memory_file.h"
#include "tests/support/excel_builder.h"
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
      EXPECT_EQ(ctx.auxStreamValue, ctx.wordDocStart) << c.what;
    }
  }
}

}  // namespace
}  // namespace zurn
