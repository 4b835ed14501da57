/*
 * Checks that the report writer puts out exact bytes: CRLF line endings, a header stamped with the
 * given time, a folder heading before that folder's entries, statuses padded to one column,
 * not-checked paths escaped onto one line, a second run appended after the first run's separator,
 * and a write error kept until the next Open. Each test reads the file back and compares it whole,
 * so any change of spacing or wording in the writer shows up here.
 */
#include "scan/report_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "tests/support/test_paths.h"

namespace zurn {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kRule = "+----------------------------------------------------------------------------+";
const std::string kTitle = "| ZurnW - Macro Virus Check for Windows v.2.69                               |";
const std::string kLine54 = "            ------------------------------------------------------";
const std::string kCounterIndent(29, ' ');

// tm_year counts from 1900 and tm_mon from 0, and the header prints day, month and year, then
// hours, minutes and seconds, each in two digits. Fields left zero are not printed.
std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 0;
  t.tm_mday = 3;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 5;
  return t;
}

std::string ExpectedHeader(const std::string& path) {
  return kRule + "\r\n" + kTitle + "\r\n" + kRule + "\r\n\r\nDate and time of checking:    03-01-2026   09:07:05\r\n" +
         "\r\nPath of checking: " + path + "\r\n";
}

TEST(ReportFileTest, RunIsWrittenByteForByte) {
  test::TempDir dir;
  std::string path = dir / "ZURNW.LOG";
  // Open with false truncates, so this text must not appear in the expected bytes.
  std::ofstream(path) << "old content that must go";
  ReportFile report;
  ASSERT_TRUE(report.Open(path, false));
  report.WriteRunHeader(FixedTime(), "C:\\DOCS");

  // Each entry is passed the full path of the file being checked; its folder part, "C:\DOCS\OLD\",
  // becomes a heading printed once before the first entry, and later entries with the same buffer
  // do not repeat it.
  const std::string buffer = "C:\\DOCS\\OLD\\A.DOC";
  // Padding example: two spaces + "A.DOC" (5) + " - VIRUS \"" (10) + "TestVir" (7) + "\" FOUND !"
  // (9) is 33 columns, so 25 spaces bring the status to column 58.
  report.WriteFileEntry(buffer, "A.DOC", true, "TestVir", kMacroRemoved, CheckResult::Infected);
  report.WriteFileEntry(buffer, "B.DOC", true, "TestVir", kNotRemovable, CheckResult::Infected);
  // kMacrosDisabled is reported as "- Removed.", the same as kMacroRemoved.
  report.WriteFileEntry(buffer, "C.DOT", true, "TestVir", kMacrosDisabled, CheckResult::Infected);
  // 30 + 7 + 21 = 58 columns: nothing padded.
  report.WriteFileEntry(buffer, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.DOC", true, "TestVir", kRemovalNone, CheckResult::Infected);
  report.WriteFileEntry(buffer, "D.DOC", false, "", kRemovalNone, CheckResult::FileError);
  report.WriteFileEntry(buffer, "E.XLS", false, "", kRemovalNone, CheckResult::NotCompound);
  report.WriteFileEntry(buffer, "F.DOC", false, "", kRemovalNone, CheckResult::PasswordProtected);
  report.WriteFileEntry(buffer, "G.DOC", false, "", kRemovalNone, CheckResult::NoMacros);
  // Setting this forces a new heading even though no folder was entered; for "C:\ROOT.DOC" the
  // heading is the folder part "C:\".
  report.dirHeaderPending = 1;
  report.WriteFileEntry("C:\\ROOT.DOC", "ROOT.DOC", false, "", kRemovalNone, CheckResult::Clean);
  report.WriteInterruption();
  // The three numbers are files scanned, infected and removed; a nonzero infected count selects
  // the "VIRUSES FOUND !" banner instead of the clean one.
  report.WriteSummary({70000, 4, 2});
  report.WriteRunSeparator();
  report.Close();

  const std::string expected =
      ExpectedHeader("C:\\DOCS") + "\r\n\r\nC:\\DOCS\\OLD\\" +
      "\r\n  A.DOC - VIRUS \"TestVir\" FOUND !" + std::string(25, ' ') + "- Removed." +
      "\r\n  B.DOC - VIRUS \"TestVir\" FOUND !" + std::string(25, ' ') + "- NOT REMOVED !" +
      "\r\n  C.DOT - VIRUS \"TestVir\" FOUND !" + std::string(25, ' ') + "- Removed." +
      "\r\n  ABCDEFGHIJKLMNOPQRSTUVWXYZ.DOC - VIRUS \"TestVir\" FOUND !- NOT REMOVED !" +
      "\r\n  D.DOC - - File error (open, read or other)." +
      "\r\n  E.XLS - Not Word (6.0 or higher) or Excel file." +
      "\r\n  F.DOC - File was not checked (password-protected)." +
      "\r\n  G.DOC - Not infected." +
      "\r\n\r\nC:\\" +
      "\r\n  ROOT.DOC - Not infected." +
      "\r\n\r\nINTERRUPTED BY USER !" +
      "\r\n\r\n            ------------------ VIRUSES FOUND ! -------------------\r\n" +
      "\r\n" + kCounterIndent + "Files scanned: 70000" +
      "\r\n" + kCounterIndent + "Infected     : 4" +
      "\r\n" + kCounterIndent + "Virus removed: 2" +
      "\r\n\r\n" + kLine54 + "\r\n" +
      "\r\n\r\n";
  EXPECT_EQ(ReadFile(path), expected);
}

// An entry passed over keeps its whole path on its one line; a control
// character in a name cannot start another line.
TEST(ReportFileTest, NotCheckedEntriesKeepTheirPathOnOneLine) {
  test::TempDir dir;
  const std::string path = dir / "r.log";
  ReportFile report;
  ASSERT_TRUE(report.Open(path, false));
  report.WriteNotCheckedEntry("/home/anna/link.doc", "symbolic link (not followed)");
  // The newline and tab are written as \x0A and \x09, while the byte above 0x7F goes through
  // unchanged.
  report.WriteNotCheckedEntry("/home/anna/two\nlines\t\xE9.doc", "not a regular file");
  report.Close();
  EXPECT_EQ(ReadFile(path),
            "\r\n  /home/anna/link.doc - Not checked: symbolic link (not followed)"
            "\r\n  /home/anna/two\\x0Alines\\x09\xE9.doc - Not checked: not a regular file");
}

TEST(ReportFileTest, SecondRunAppendsAfterTheSeparator) {
  test::TempDir dir;
  std::string path = dir / "ZURNW.LOG";
  const std::string cleanSummary = "\r\n\r\n  No viruses found in checked files.\r\n\r\n" + kLine54 + "\r\n" +
                                   "\r\n" + kCounterIndent + "Files scanned: 4294967295" +
                                   "\r\n" + kCounterIndent + "Infected     : 0" +
                                   "\r\n" + kCounterIndent + "Virus removed: 0" +
                                   "\r\n\r\n" + kLine54 + "\r\n";
  ReportFile report;
  ASSERT_TRUE(report.Open(path, false));
  report.WriteRunHeader(FixedTime(), "D:\\");
  // 4294967295 is the largest uint32 value and is printed in full.
  report.WriteSummary({4294967295u, 0, 0});
  report.WriteRunSeparator();
  report.Close();
  // Open with true appends; the blank lines between the runs come from the first run's separator.
  ASSERT_TRUE(report.Open(path, true));
  report.WriteRunHeader(FixedTime(), "C:\\WORK");
  report.WriteSummary({4294967295u, 0, 0});
  report.Close();

  EXPECT_EQ(ReadFile(path), ExpectedHeader("D:\\") + cleanSummary + "\r\n\r\n" + ExpectedHeader("C:\\WORK") + cleanSummary);
  // Open fails when the folder does not exist, and the report then counts as closed.
  EXPECT_FALSE(report.Open(dir / "missing/ZURNW.LOG", false));
  EXPECT_FALSE(report.IsOpen());
}

TEST(ReportFileTest, AWriteThatFailsIsKeptUntilTheNextOpen) {
  // /dev/full takes the open and refuses every write (ENOSPC); text still in
  // the buffer fails only when it is flushed or closed.
  ReportFile report;
  ASSERT_TRUE(report.Open("/dev/full", false));
  report.WriteRunSeparator();
  // The separator is still buffered, so nothing has failed yet.
  EXPECT_EQ(report.WriteError(), 0);
  report.Close();
  EXPECT_EQ(report.WriteError(), ENOSPC);
  // Opening again clears the kept error.
  ASSERT_TRUE(report.Open("/dev/full", true));
  EXPECT_EQ(report.WriteError(), 0);
  report.WriteSummary({1, 0, 0});
  EXPECT_EQ(report.WriteError(), ENOSPC) << "each finished run is flushed";
  report.WriteRunSeparator();
  report.Close();
  EXPECT_EQ(report.WriteError(), ENOSPC);

  test::TempDir dir;
  // A successful open and write in a real folder leaves the error at 0.
  ASSERT_TRUE(report.Open(dir / "ZURNW.LOG", false));
  report.WriteSummary({1, 0, 0});
  report.Close();
  EXPECT_EQ(report.WriteError(), 0);
}

}  // namespace
}  // namespace zurn
