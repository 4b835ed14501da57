// Excel 4.0 macro sheets saved as SYLK text: the formulas of a macro sheet
// are handed over as macro code, decoded; a worksheet's are not; a cut
// macro sheet and one over the budget are reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/check/document_check.h"
#include "engine/containers/container_check.h"
#include "tests/containers/reader_run.h"
#include "tests/support/checked_document.h"

namespace zurn::containers::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string Cut(std::string text, size_t lessBy) { return text.substr(0, text.size() - lessBy); }

TEST(SylkReader, TheFormulasOfAMacroSheetAreItsMacroCode) {
  const std::string big(200 * 1024, 'A');
  ContainerLimits tight;
  tight.maxBytesPerPart = 64 * 1024;
  const struct {
    const char* what;
    std::string file;
    ReadStatus status;
    const char* reason;
    std::vector<std::string> names;
    std::string code;  // the part's bytes, when one is handed over
    ContainerLimits limits = {};
  } cases[] = {
      {"macro sheet", SylkSheet({"ALERT(\"a;b\")", "HALT()"}), ReadStatus::Done, "", {"formulas"},
       "R1C1\nALERT(\"a;b\")\nHALT()\n"},
      // LF records, the options after the cells, a formula in an M field and
      // one in escapes; an escape that is no byte stays as it is.
      {"escapes",
       "ID;PXYZ\nC;Y1;X1;E\x1B$5XEC(\"x\x1B#;y\")\x1BNA;K0\nC;Y2;X1;M=1;;2\n\nO;E\nE\n", ReadStatus::Done, "",
       {"formulas"}, "EXEC(\"x;y\")\x1BNA\n=1;2\n"},
      {"worksheet", SylkSheet({"ALERT(\"a\")", "SUM(R1C1:R2C1)"}, false), ReadStatus::Done, "", {}, ""},
      {"cut worksheet", Cut(SylkSheet({"SUM(R1C1:R2C1)"}, false), 9), ReadStatus::Done, "", {}, ""},
      // What lies before the cut is still searched.
      {"cut macro sheet", Cut(SylkSheet({"ALERT(\"a\")", "HALT()"}), 7), ReadStatus::Damaged,
       "ends before its E record", {"formulas"}, "R1C1\nALERT(\"a\")\nHALT\n"},
      {"over budget", SylkSheet({"ALERT(\"" + big + "\")"}), ReadStatus::OverLimit, "a part larger than", {}, "",
       tight},
      {"no ID record first", "IDX;PWXL\nO;E\nC;Y1;X1;EHALT()\nE\n", ReadStatus::Done, "", {}, ""},
  };
  for (const auto& c : cases) {
    const ReaderRun run = RunReader("sylk", Bytes(c.file), c.limits);
    EXPECT_EQ(run.outcome.status, c.status) << c.what << ": " << run.outcome.reason;
    EXPECT_THAT(run.outcome.reason, HasSubstr(c.reason)) << c.what;
    ASSERT_EQ(run.Names(), c.names) << c.what;
    if (c.names.empty()) continue;
    EXPECT_TRUE(run.documents[0].macroCode) << c.what;
    EXPECT_EQ(std::string(run.documents[0].bytes.begin(), run.documents[0].bytes.end()), c.code) << c.what;
  }

  const ContainerReader& reader = ReaderOfKind("sylk");
  EXPECT_TRUE(reader.recognise(Bytes("ID;PWXL;N;E\r\n")));
  for (const char* other : {"ID,Name\r\n1,2\r\n", "id;pwxl\r\n", "ID", ""}) {
    EXPECT_FALSE(reader.recognise(Bytes(other))) << other;
  }
  // A folder scan by content opens it.
  EXPECT_TRUE(WorthReading(Bytes(SylkSheet({"HALT()"}))));
}

// A signature of formula text, as a signature for these sheets is written.
TEST(SylkReader, AFormulaSignatureIsFoundInAMacroSheetOnly) {
  const std::string code = "EXEC(\"cmd /c del *.xls\")";
  ASSERT_EQ(code.size(), kSignatureLength);
  std::array<uint8_t, kSignatureLength> signature;
  std::copy(code.begin(), code.end(), signature.begin());
  const struct {
    const char* what;
    std::string file;
    CheckResult result;
  } cases[] = {
      {"formula of a macro sheet", SylkSheet({"ECHO(FALSE)", code, "HALT()"}), CheckResult::Infected},
      {"formula of a worksheet", SylkSheet({code}, false), CheckResult::NoMacros},
      // A cell's value is data, not code, even on a macro sheet.
      {"text value of a macro sheet", "ID;PWXL\r\nO;E\r\nC;Y1;X1;K\"" + code + "\"\r\nC;Y2;X1;EHALT()\r\nE\r\n",
       CheckResult::Clean},
  };
  for (const auto& c : cases) {
    zurn::test::CheckedDocument doc(Bytes(c.file), signature, "Test.Slk");
    doc.ctx.result = CheckResult::NotChecked;
    CheckWithContainers(doc.ctx, &CheckDocumentWithProjects);
    EXPECT_EQ(doc.ctx.result, c.result) << c.what << ": " << doc.ctx.notCheckedReason;
    EXPECT_EQ(doc.ctx.inner, c.result == CheckResult::Infected ? "formulas" : "") << c.what;
  }
}

}  // namespace
}  // namespace zurn::containers::test
