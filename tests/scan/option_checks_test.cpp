/*
 * Tests the checks on option values: DOS masks, which must be a single 8.3 pattern and are
 * upper-cased in place; Unix glob masks, matched without case; and report paths, which need an
 * existing directory and a plain DOS name. The DOS checks go through a DosServices object over a
 * temporary C: drive.
 */
#include "scan/option_checks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scan/file_mask.h"
#include "tests/support/test_paths.h"

namespace zurn::test {
namespace {

TEST(OptionChecksTest, MaskIsOneDosNamePattern) {
  const struct {
    const char* mask;
    bool valid;
  } cases[] = {
      {"*.doc", true},     {"LETTER.DOC", true}, {"*", true},          {"ABCDEFGH.X?Z", true},
      {"", false},         {"*.DO *.XL", false}, {"ABCDEFGHI", false}, {".DOC", false},
      {"A.B.C", false},    {"C:*.DOC", false},   {"*.DOCX", false},    {"A\\B", false},
      {"A|B", false},      {"ABCDEFGHI.D", false},
  };
  for (const auto& c : cases) {
    // The check may rewrite its argument, so a copy is passed.
    std::string text = c.mask;
    EXPECT_EQ(IsValidMask(text), c.valid) << c.mask;
  }
  std::string lower = "*.doc";
  IsValidMask(lower);
  // A valid mask is upper-cased in place.
  EXPECT_EQ(lower, "*.DOC");
}

// The terminal front end's other masks: Unix globs, matched without regard
// to case; a DOS mask keeps its own meaning (a name without a dot matches "*.*").
TEST(OptionChecksTest, GlobMasksAreOneNamePatternAndMatchWithoutCase) {
  for (const char* mask : {"*.docm", "*.[dx]l?m", "report-*.xlsx", "a"}) EXPECT_TRUE(IsValidGlobMask(mask)) << mask;
  // Masks holding spaces, tabs or a slash, and the empty mask, are rejected.
  for (const char* mask : {"", "*.doc *.xls", "dir/*.doc", "a\tb"}) EXPECT_FALSE(IsValidGlobMask(mask)) << mask;
  // 256 characters are rejected.
  EXPECT_FALSE(IsValidGlobMask(std::string(256, 'a')));
  const struct {
    const char* name;
    const char* mask;
    bool glob;
    bool matches;
  } cases[] = {
      {"MINUTES.DOCM", "*.docm", true, true},   {"minutes.doc", "*.docm", true, false},
      {"budget.XLSM", "*.[dx]l?m", true, true}, {"budget.pptm", "*.[dx]l?m", true, false},
      {"README", "*.*", false, true},           {"README", "*.*", true, false},
      {"letter.do", "*.DO?", false, true},
  };
  // The third argument chooses glob rules; under DOS rules "README" matches "*.*", under glob
  // rules it does not.
  for (const auto& c : cases) EXPECT_EQ(MatchesFileMask(c.name, c.mask, c.glob), c.matches) << c.name << " " << c.mask;
}

TEST(OptionChecksTest, ReportPathNeedsAnExistingDirectoryAndAPlainName) {
  TempDir c;
  std::filesystem::create_directory(c / "Logs");
  DosServices dos({{'C', c.path()}}, 'C');
  const struct {
    const char* path;
    bool valid;
  } cases[] = {
      {"C:\\LOGS\\ZURNW.LOG", true}, {"zurnw.log", true},          {"C:\\LOGS\\", true},
      {"C:\\NONE\\ZURNW.LOG", false}, {"C:\\LOGS\\*.LOG", false},  {"C:\\LOGS\\LONGERNAME.LOG", false},
      {"Q:\\X.LOG", false},
  };
  for (const auto& k : cases) {
    std::string text = k.path;
    // Names longer than eight characters, wildcards, unmapped drives and missing folders fail,
    // while a folder with a trailing backslash passes.
    EXPECT_EQ(IsValidReportPath(dos, text), k.valid) << k.path;
  }
  std::string dir = "c:\\logs\\";
  // The lower-case path still finds "Logs" by ignoring case.
  EXPECT_TRUE(DirectoryExists(dos, dir));
  EXPECT_EQ(dos.CurrentDirectory(2), "");  // the check changed no current directory
}

}  // namespace
}  // namespace zurn::test
