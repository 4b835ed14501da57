#include "cli/json_lines.h"

#include <gtest/gtest.h>

namespace zurn {
namespace {

TEST(JsonLinesTest, StringsEscapeQuotesControlsAndBrokenUtf8) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {std::string("tab\there\nnul") + '\0', R"("tab\u0009here\u000Anul\u0000")"},
      {"\x7f", R"("\u007F")"},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},  // valid UTF-8 kept
      {"x\xe9y", R"("x\u00E9y")"},                                  // Latin-1 byte
      {"\xc3", R"("\u00C3")"},                                       // cut sequence
      {"\xc0\xaf", R"("\u00C0\u00AF")"},                             // overlong
      {"\xed\xa0\x80", R"("\u00ED\u00A0\u0080")"},                   // surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

TEST(JsonLinesTest, FileAndSummaryObjects) {
  FileOutcome o;
  o.path = "A.DOC";
  o.hostPath = "/d/a.doc";
  o.virusFound = true;
  o.virusName = "Test.Word6.A";
  o.result = CheckResult::Clean;  // cured: still reported as the infection it was
  o.removalStatus = kNotRemovable;
  o.writeProtected = true;
  o.foundIn = FoundIn::VbaSource;
  EXPECT_EQ(FileOutcomeJson(o),
            R"({"path": "/d/a.doc", "result": "Infected", "virus": "Test.Word6.A", "removal": "WriteProtected", )"
            R"("found_in": "vba-source"})");
  FileOutcome clean;
  clean.hostPath = "/d/b.xls";
  clean.result = CheckResult::NotCompound;
  EXPECT_EQ(FileOutcomeJson(clean), R"({"path": "/d/b.xls", "result": "NotCompound", "virus": null, "removal": null, "found_in": null})");
  EXPECT_EQ(SummaryJson({3, 2, 1}, true),
            R"({"summary": {"scanned": 3, "infected": 2, "removed": 1, "interrupted": true}})");
}

}  // namespace
}  // namespace zurn
