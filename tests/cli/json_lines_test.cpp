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
      {"x\xe9y", R"("x\uDCE9y")"},                                  // Latin-1 byte
      {"\xc3", R"("\uDCC3")"},                                       // cut sequence
      {"\xc0\xaf", R"("\uDCC0\uDCAF")"},                             // overlong
      {"\xed\xa0\x80", R"("\uDCED\uDCA0\uDC80")"},                   // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

TEST(JsonLinesTest, FileAndSummaryRecords) {
  FileOutcome o;
  o.path = "A.DOC";
  o.hostPath = "/d/a.doc";
  o.virusFound = true;
  o.virusName = "Test.Word6.A";
  o.result = CheckResult::Clean;  // cured: still reported as the infection it was
  o.removalStatus = kNotRemovable;
  o.writeProtected = true;
  o.foundIn = FoundIn::VbaSource;
  // The record uses hostPath, not path; the result is "infected" because virusFound is set even
  // though the result is Clean, and the action is write_protected although removalStatus is
  // kNotRemovable.
  EXPECT_EQ(FileOutcomeJson(o),
            R"({"record": "file", "path": "/d/a.doc", "result": "infected", "virus": "Test.Word6.A", )"
            R"("action": "write_protected", "found_in": "vba-source"})");
  FileOutcome unread;
  unread.hostPath = "/d/b.xls";
  unread.result = CheckResult::Damaged;  // never final: could not be checked is not clean
  // With no virus, virus and action are null and found_in is left out; Damaged is written as
  // "file_error".
  EXPECT_EQ(FileOutcomeJson(unread),
            R"({"record": "file", "path": "/d/b.xls", "result": "file_error", "virus": null, "action": null})");
  // The counts 3, 2 and 1 become scanned, infected and removed; not_checked is written as 0, and
  // the 1.25 seconds is written with three decimals.
  EXPECT_EQ(SummaryJson({{3, 2, 1}, 4, true, 1.25}),
            R"({"record": "summary", "scanned": 3, "infected": 2, "removed": 1, "not_checked": 0, "errors": 4, "interrupted": true, )"
            R"("elapsed_seconds": 1.250})");
  // The newline in the path is escaped, and reason comes before the null virus and action.
  EXPECT_EQ(NotCheckedJson({"/d/\n.doc", "permission denied"}),
            R"({"record": "file", "path": "/d/\u000A.doc", "result": "not_checked", "reason": "permission denied", )"
            R"("virus": null, "action": null})");
}

}  // namespace
}  // namespace zurn
