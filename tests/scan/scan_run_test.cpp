/*
 * Runs whole scans through ScanFixture, which puts DOS drives C and D on temporary folders. Each
 * test then checks what the recording window listed, asked and said, the session statistics, and
 * the bytes left in the files. Each test sets options on the session and writes files whose text
 * the fixture's database sees either as clean or as carrying "Test.Marker" ("VIRUS"). It then
 * calls Scan with a DOS-style target. A cure shows in the bytes, because a removed marker turns
 * "VIRUS" into "vIRUS". Window lines are compared as exact strings, so leading spaces and tabs in
 * the expected text matter.
 */
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/scan/scan_fixture.h"

namespace zurn::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A folder's documents (.doc, .dot) are listed first, then its workbooks (.xls, .xlt), and only
// then are its subfolders walked, so B.XLS comes before anything under A even though b.xls was
// written first. notes.txt matches neither default mask, and the dot-led folder .hidden is never
// entered.
TEST(ScanRunTest, WalksDocumentsThenWorkbooksThenSubdirectoriesAndSkipsDotDirectories) {
  ScanFixture f;
  f.session->options.fullReport = 1;
  for (const char* name : {"DOCS/b.xls", "DOCS/a.doc", "DOCS/z.dot", "DOCS/notes.txt", "DOCS/A/c.doc",
                           "DOCS/A/deep/e.xlt", "DOCS/B/d.xls", "DOCS/.hidden/h.doc"}) {
    f.Write(name, "DOC clean");
  }
  f.Scan("C:\\DOCS");
  EXPECT_THAT(f.window.ListedNames(),
              ElementsAre("A.DOC", "Z.DOT", "B.XLS", "C.DOC", "E.XLT", "D.XLS"));
  // Six of the eight written files are counted; notes.txt and .hidden/h.doc are not.
  EXPECT_EQ(f.session->stats.filesScanned, 6u);
  EXPECT_EQ(f.window.lines.back(), "     No viruses found in checked files.");
  EXPECT_FALSE(f.window.finishedInterrupted);
}

TEST(ScanRunTest, OwnMaskReplacesBothDefaultMasks) {
  ScanFixture f;
  f.session->options.fullReport = 1;
  // With useOwnMask set, ownMask alone decides which files are checked, so a.doc, which the
  // default masks would take, is skipped and only b.txt is listed.
  f.session->options.useOwnMask = 1;
  f.session->options.ownMask = "*.TXT";
  f.Write("a.doc", "DOC");
  f.Write("b.txt", "DOC");
  f.Scan("C:");
  EXPECT_THAT(f.window.ListedNames(), ElementsAre("B.TXT"));
}

// T/up links back to T's parent, and T/link.doc points at an infected file outside T. The zero
// infected count shows neither link was followed. The FIFO pipe.doc, whose plain open would wait
// for a writer, is neither hung on nor listed.
TEST(ScanRunTest, SymlinkLoopAndFifoNeitherHangNorEscapeTheTree) {
  ScanFixture f;
  f.session->options.fullReport = 1;
  f.Write("T/a.doc", "DOC");
  f.Write("outside.doc", "DOC VIRUS");
  std::filesystem::create_directory_symlink("..", std::filesystem::path(f.c.path()) / "T/up");
  std::filesystem::create_symlink("../outside.doc", std::filesystem::path(f.c.path()) / "T/link.doc");
  ASSERT_EQ(mkfifo((f.c / "T/pipe.doc").c_str(), 0644), 0);
  f.Scan("C:\\T");
  EXPECT_THAT(f.window.ListedNames(), ElementsAre("A.DOC"));
  EXPECT_EQ(f.session->stats.filesInfected, 0u);
}

// The infected a.doc is held under a non-blocking exclusive flock for the whole Scan and is closed
// only afterwards. The run passes it by without listing it or adding it to the scanned or infected
// counts.
TEST(ScanRunTest, ExclusivelyLockedFileIsNeitherCountedNorListed) {
  ScanFixture f;
  f.session->options.fullReport = 1;
  f.Write("a.doc", "DOC VIRUS");
  f.Write("b.doc", "DOC");
  const int fd = open((f.c / "a.doc").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  f.Scan("C:\\");
  close(fd);
  EXPECT_THAT(f.window.ListedNames(), ElementsAre("B.DOC"));
  EXPECT_EQ(f.session->stats.filesScanned, 1u);
  EXPECT_EQ(f.session->stats.filesInfected, 0u);
}

// On a case-sensitive file system, Report.doc and REPORT.DOC are two files that both display as
// REPORT.DOC. With scanMode 2 the marker in Report.doc is removed, and the clean file's untouched
// bytes show that each file was opened by its own name, not by the upper-cased display name.
TEST(ScanRunTest, NamesDifferingOnlyInCaseAreTwoFilesEachCheckedAndCuredOnce) {
  ScanFixture f;
  f.session->options.fullReport = 1;
  f.session->options.scanMode = 2;
  f.Write("Report.doc", "DOC VIRUS");
  f.Write("REPORT.DOC", "DOC clean");
  f.Scan("C:");
  EXPECT_THAT(f.window.ListedNames(), ElementsAre("REPORT.DOC", "REPORT.DOC"));
  EXPECT_EQ(f.session->stats.filesScanned, 2u);
  EXPECT_EQ(f.session->stats.filesInfected, 1u);
  EXPECT_EQ(f.session->stats.filesRemoved, 1u);
  EXPECT_EQ(f.Read("Report.doc"), "DOC vIRUS");
  EXPECT_EQ(f.Read("REPORT.DOC"), "DOC clean");
  EXPECT_EQ(f.window.messages.back(), "Viruses found and completely removed.");
}

// scanMode 1 asks once per infected file, and each file holds two markers that one answer covers.
// The answers run No (a.doc kept), Yes (b.doc) and YesToAll (c.doc), after which d.doc is cured
// with no dialog. That gives three dialogs and three removed files.
TEST(ScanRunTest, AskModeAnswersAndAllAnswersLastOnlyForTheRun) {
  ScanFixture f;
  f.session->options.scanMode = 1;
  for (const char* name : {"a.doc", "b.doc", "c.doc", "d.doc"}) f.Write(name, "DOC VIRUS VIRUS");
  f.window.answers = {DialogAnswer::No, DialogAnswer::Yes, DialogAnswer::YesToAll};
  f.Scan("C:");
  // One dialog per file; after "Yes to All" the last file is cured without one.
  ASSERT_EQ(f.window.dialogs.size(), 3u);
  EXPECT_EQ(f.window.dialogs[0], "found:A.DOC:\"Test.Marker\"");
  EXPECT_EQ(f.Read("a.doc"), "DOC VIRUS VIRUS");
  EXPECT_EQ(f.Read("b.doc"), "DOC vIRUS vIRUS");  // "Yes" holds for the later passes
  EXPECT_EQ(f.Read("d.doc"), "DOC vIRUS vIRUS");
  EXPECT_EQ(f.session->stats.filesRemoved, 3u);
  // The all-answer is not stored in the options: scanMode is still 1, so the next run asks again.
  EXPECT_EQ(f.session->options.scanMode, 1);

  // The next run asks again; "No to All" leaves the rest listed, not removed.
  ResetAfterScan(*f.session, f.window);
  // One marker per file this time. NoToAll at the first dialog leaves all four files infected and
  // none removed, with no further dialog.
  for (const char* name : {"a.doc", "b.doc", "c.doc", "d.doc"}) f.Write(name, "DOC VIRUS");
  f.window.dialogs.clear();
  f.window.answers = {DialogAnswer::NoToAll};
  f.Scan("C:");
  EXPECT_EQ(f.window.dialogs.size(), 1u);
  EXPECT_EQ(f.session->stats.filesInfected, 4u);
  EXPECT_EQ(f.session->stats.filesRemoved, 0u);
  EXPECT_EQ(f.window.lines[1], "\t\"Test.Marker\"      - NOT REMOVED !");
  EXPECT_EQ(f.window.messages.back(), "Viruses found and NOT completely removed!");
  EXPECT_EQ(f.session->options.scanMode, 1);
}

// Runs once answering OK to the stop confirmation and once cancelling it, with the stop request
// arriving at the poll after the first file. OK ends the run there: only A.DOC is listed, followed
// by the interrupted line and the usual summary. Cancel lets all three files, including S/c.doc,
// be checked. In both cases closing the window is allowed again afterwards.
TEST(ScanRunTest, StopRequestAnsweredOkEndsTheRunAsInterruptedAndCancelGoesOn) {
  for (bool ok : {true, false}) {
    ScanFixture f;
    f.session->options.fullReport = 1;
    f.Write("a.doc", "DOC");
    f.Write("b.doc", "DOC");
    f.Write("S/c.doc", "DOC");
    f.window.okToAbort = ok;
    f.window.stopRequestsAt = 1;  // the poll after the first file
    f.Scan("C:");
    EXPECT_EQ(f.window.finishedInterrupted, ok);
    if (ok) {
      EXPECT_THAT(f.window.ListedNames(), ElementsAre("A.DOC"));
      EXPECT_THAT(f.window.lines, ElementsAre(::testing::_, "     Scanning interrupted by user!",
                                              "     No viruses found in checked files."));
    } else {
      EXPECT_EQ(f.window.ListedNames().size(), 3u);
    }
    EXPECT_THAT(f.window.messages, ::testing::Contains("Abort current scanning?"));
    EXPECT_EQ(f.window.closeAllowed, 1);
  }
}

// A missing drive and a missing path each end the run before any file, each with its own message,
// yet the summary is still the one window line. CurrentDrive stays 2, which is C in this
// numbering, where CurrentDirectory(3) is D.
TEST(ScanRunTest, MissingDriveOrPathEndsAtOnceAndKeepsTheDrives) {
  for (const char* target : {"Q:\\", "C:\\NOWHERE"}) {
    ScanFixture f;
    f.Scan(target);
    EXPECT_EQ(f.window.messages.at(0), std::string(target[0] == 'Q' ? "Drive not found." : "Path not found."));
    EXPECT_THAT(f.window.lines, ElementsAre("     No viruses found in checked files."));
    EXPECT_EQ(f.session->dos.CurrentDrive(), 2);
  }
}

// The target is typed in lower case on drive D and resolves to D:\X, whose subfolder Y is walked.
// Afterwards C is still the current drive, and the current folders of D (X) and C (HOME) are as
// they were before the run.
TEST(ScanRunTest, TargetOnAnotherDriveLeavesCurrentDriveAndDirectories) {
  ScanFixture f;
  f.session->options.fullReport = 1;
  f.Write("X/Y/a.doc", "DOC", &f.d);
  f.Write("HOME/keep.txt", "");
  ASSERT_TRUE(f.session->dos.ChangeDirectory("D:\\X"));
  ASSERT_TRUE(f.session->dos.ChangeDirectory("C:\\HOME"));
  f.Scan("d:\\x");
  EXPECT_THAT(f.window.ListedNames(), ElementsAre("A.DOC"));
  EXPECT_EQ(f.session->dos.CurrentDrive(), 2);
  EXPECT_EQ(f.session->dos.CurrentDirectory(3), "X");
  EXPECT_EQ(f.session->dos.CurrentDirectory(2), "HOME");
}

// fullReport is off, and the clean GOOD.DOC is absent from the report. BAD.DOC appears indented
// under a folder line that ends with a backslash and follows a blank line, and every line ends in
// CR LF. ResetAfterScan and Close both run before the read.
TEST(ScanRunTest, ReportHoldsHeaderDirectoryEntriesAndSummary) {
  ScanFixture f;
  f.session->options.reportEnabled = 1;
  f.session->options.reportPath = "C:\\ZURNW.LOG";
  f.Write("DOCS/OLD/bad.doc", "DOC VIRUS");
  f.Write("DOCS/good.doc", "DOC");
  f.Scan("C:\\DOCS");
  ResetAfterScan(*f.session, f.window);
  f.session->report.Close();
  const std::string report = f.Read("ZURNW.LOG");
  EXPECT_THAT(report, HasSubstr("Path of checking: C:\\DOCS\r\n"));
  EXPECT_THAT(report, HasSubstr("\r\n\r\nC:\\DOCS\\OLD\\\r\n  BAD.DOC - VIRUS \"Test.Marker\" FOUND !"));
  EXPECT_THAT(report, ::testing::Not(HasSubstr("GOOD.DOC")));
  EXPECT_THAT(report, HasSubstr("------------------ VIRUSES FOUND ! -------------------"));
  EXPECT_THAT(report, HasSubstr("Files scanned: 2"));
  EXPECT_TRUE(report.ends_with("\r\n\r\n"));  // the separator after leaving the results
}

// The report's folder does not exist. The failure message comes first and reportEnabled is left
// cleared, yet T is still scanned; other.doc lies outside T and is not listed.
TEST(ScanRunTest, UnopenableReportIsAnnouncedAndTheTargetIsStillScanned) {
  ScanFixture f;
  f.session->options.fullReport = 1;
  f.session->options.reportEnabled = 1;
  f.session->options.reportPath = "C:\\NODIR\\X.LOG";
  f.Write("T/a.doc", "DOC");
  f.Write("other.doc", "DOC");
  f.Scan("C:\\T");
  EXPECT_EQ(f.window.messages.at(0), "Impossible to open the report file.");
  EXPECT_EQ(f.session->options.reportEnabled, 0);
  EXPECT_THAT(f.window.ListedNames(), ElementsAre("A.DOC"));
}

// An installed program's default report lies in the user's state folder,
// made when a run first opens the report.
TEST(ScanRunTest, DefaultReportInTheUsersStateFolderIsOpenedThere) {
  // reportPath differs from defaultReportPath only in case and is still taken as the default
  // report. The run therefore makes the zurn folder under reportBase, and the log is created under
  // the lower-case name as written.
  ScanFixture f;
  f.session->options.reportEnabled = 1;
  f.session->startup.reportBase = f.c / "state";
  f.session->startup.defaultReportPath = "C:\\STATE\\ZURN\\ZURNW.LOG";
  f.session->options.reportPath = "c:\\state\\zurn\\zurnw.log";  // a name to create is kept as written
  f.Write("T/a.doc", "DOC VIRUS");
  f.Scan("C:\\T");
  f.session->report.Close();
  EXPECT_THAT(f.window.messages, ::testing::Not(::testing::Contains("Impossible to open the report file.")));
  EXPECT_THAT(f.Read("state/zurn/zurnw.log"), HasSubstr("A.DOC - VIRUS"));
}

// The last backslash and the component after it are dropped, and the rest is upper-cased into
// pathBuffer. With "c:\docs\" before that backslash the result is "C:\DOCS\"; with "C:\" before
// it, the result is "C:\".
TEST(ScanRunTest, ResetAfterScanRestoresTheChosenTarget) {
  ScanFixture f;
  for (auto [target, shown] : {std::pair{"c:\\docs\\" "\\_-~-Y_Q~.-~_", "C:\\DOCS\\"},
                               std::pair{"C:\\\\_-~-Y_Q~.-~_", "C:\\"}}) {
    f.session->startup.targetPath = target;
    ResetAfterScan(*f.session, f.window);
    EXPECT_EQ(f.session->runState.pathBuffer, shown);
  }
}

// Both docs and DOCS exist, and the target typed as docs scans exactly that folder (only
// MINE.DOC). Only pathBuffer shows the upper-cased form.
TEST(ScanRunTest, TypedTargetIsTheFolderOfThatExactNameAndUpperCaseOnlyForDisplay) {
  ScanFixture f;
  f.session->options.fullReport = 1;
  f.Write("docs/mine.doc", "DOC VIRUS");
  f.Write("DOCS/theirs.doc", "DOC clean");
  f.Scan("C:\\docs");
  EXPECT_THAT(f.window.ListedNames(), ElementsAre("MINE.DOC"));
  EXPECT_EQ(f.session->runState.pathBuffer, "C:\\DOCS\\");
  // No exact name: a path typed on the DOS side still finds its folder.
  f.Scan("C:\\Docs");
  EXPECT_EQ(f.session->stats.filesScanned, 1u);
}

// Each call to SoundAlarm rings the window's bell four times.
TEST(ScanRunTest, AlarmRingsFourTimes) {
  RecordingWindow w;
  SoundAlarm(w);
  EXPECT_EQ(w.bells, 4);
}

}  // namespace
}  // namespace zurn::test
