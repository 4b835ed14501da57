#include "scan/option_checks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_paths.h"

namespace zurn {
namespace {

TEST(IsValidMask, AcceptsOneDosPatternAndStoresItInCapitals) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"*.doc", true},     {"*.*", true},        {"letter.do?", true}, {"ABCDEFGH.XLS", true},
      {"abcdefgh", true},  {"a.", true},         {"", false},          {"*.DOC *.XLS", false},
      {"ABCDEFGHI", false}, {"ABCDEFGHI.D", false}, {".DOC", false},   {"A.B.C", false},
      {"C:*.DOC", false},  {"*.DOCX", false},    {"A\tB", false},      {"A\\B", false},
      {"A,B", false},      {"A|B", false},       {"A`B", false},       {"A;B", false},
      {"ABCDEFGH.DOCX", false},  // 13 characters: refused, never cut to 12
      {"\xE9T\xE9.DOC", true},   // bytes above 127 are not blanks
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(IsValidMask(text), c.valid) << '"' << c.text << '"';
  }
  std::string small = "letter.do?";
  ASSERT_TRUE(IsValidMask(small));
  EXPECT_EQ(small, "LETTER.DO?");
}

class DriveChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(c_ / "work/reports");
    std::filesystem::create_directories(d_ / "logs");
  }
  test::TempDir c_, d_;
  DosServices dos_{{{'C', c_.path()}, {'D', d_.path()}}, 'C'};
};

TEST_F(DriveChecksTest, DirectoryExistsNeverMovesTheCurrentDirectories) {
  struct Case {
    const char* text;
    bool exists;
  } cases[] = {
      {"C:\\WORK", true}, {"c:\\work\\reports\\", true}, {"D:\\LOGS", true}, {"D:", true},
      {"\\work", true},   {"", true},                    {"C:\\", true},     {"C:\\MISSING", false},
      {"E:\\", false},    {"1:\\WORK", false},           {"D:\\WORK", false},
  };
  ASSERT_TRUE(dos_.ChangeDirectory("D:\\LOGS"));
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(DirectoryExists(text, dos_), c.exists) << '"' << c.text << '"';
    EXPECT_EQ(dos_.CurrentDrive(), 2);
    EXPECT_EQ(dos_.CurrentDirectory(2), "");
    EXPECT_EQ(dos_.CurrentDirectory(3), "logs");
  }
}

TEST_F(DriveChecksTest, ReportPathNeedsAnExistingDirectoryAndAPlainName) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"c:\\work\\zurnw.log", true}, {"D:\\LOGS\\RUN.TXT", true}, {"REPORT.LOG", true},
      {"C:\\WORK\\", true},           // no file name: passes, and later fails to open
      {"C:\\NOWHERE\\ZURNW.LOG", false}, {"C:\\WORK\\*.LOG", false}, {"C:\\WORK\\A?.LOG", false},
      {"C:\\WORK\\LONGNAME9.LOG", false}, {"C:\\WORK\\A B.LOG", false}, {"C:\\WORK\\A.LOGS", false},
      {"C:\\WORK\\A:B", false},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(IsValidReportPath(text, dos_), c.valid) << '"' << c.text << '"';
  }
  std::string text = "c:\\work\\zurnw.log";
  ASSERT_TRUE(IsValidReportPath(text, dos_));
  EXPECT_EQ(text, "C:\\WORK\\ZURNW.LOG");
}

}  // namespace
}  // namespace zurn
