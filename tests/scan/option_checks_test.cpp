#include "scan/option_checks.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    std::string text = c.mask;
    EXPECT_EQ(IsValidMask(text), c.valid) << c.mask;
  }
  std::string lower = "*.doc";
  IsValidMask(lower);
  EXPECT_EQ(lower, "*.DOC");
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
    EXPECT_EQ(IsValidReportPath(dos, text), k.valid) << k.path;
  }
  std::string dir = "c:\\logs\\";
  EXPECT_TRUE(DirectoryExists(dos, dir));
  EXPECT_EQ(dos.CurrentDirectory(2), "");  // the check changed no current directory
}

}  // namespace
}  // namespace zurn::test
