/*
 * Tests CheckAndCureFile on single files in a ScanFixture, whose engine reacts to marker words in
 * the content: "VIRUS" is an infection named "Test.Marker", and "CRYPT", "STUCK" and "PASSWORD"
 * stand for documents that cannot be cured, that stay infected after a cure, and that cannot be
 * checked. The tests check the report lines, the session counters, the dialogs asked in quiet mode
 * and the calls to the per-file observer. Mode 2 removes, mode 1 asks and mode 0 only reports.
 */
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scan/check_and_cure.h"
#include "tests/scan/scan_fixture.h"

namespace zurn::test {
namespace {

using ::testing::ElementsAre;

// One file checked in the current directory (C:\) with the given mode.
struct Checked {
  ScanFixture f;
  // Mode 0444 makes the file write-protected before the check; the check runs once, and its report
  // lines collect in f.window.
  Checked(const std::string& name, const std::string& bytes, uint8_t mode, bool readOnly = false) {
    f.Write(name, bytes);
    if (readOnly) chmod((f.c / name).c_str(), 0444);
    f.session->options.scanMode = mode;
    CheckAndCureFile(*f.session, f.window, name);
  }
};

TEST(CheckAndCureTest, OutcomeLinesForEachKindOfFile) {
  struct Case {
    std::string bytes;
    uint8_t mode;
    bool readOnly;
    std::vector<std::string> lines;
  };
  // Names go in upper case into a column 18 characters wide: "A.DOC" has 5, so 13 spaces follow
  // it.
  const std::string pad(13, ' ');
  const std::vector<Case> cases = {
      {"DOC VIRUS VIRUS", 2, false, {" A.DOC" + pad + "\t - virus found !", "\t\"Test.Marker\"      - Removed."}},
      {"DOC VIRUS", 2, true, {" A.DOC" + pad + "\t - virus found !", "\t\"Test.Marker\"      - WRITE-PROTECTED."}},
      {"DOC VIRUS", 0, false, {" A.DOC" + pad + "\t - virus found !", "\t\"Test.Marker\"      - NOT REMOVED !"}},
      {"DOC VIRUS CRYPT", 2, false, {" A.DOC" + pad + "\t - virus found !", "\t\"Test.Marker\"      - NON-REMOVABLE."}},
      // A remover that reports success but leaves the virus: bounded, then not removed.
      {"DOC STUCK", 2, false, {" A.DOC" + pad + "\t - virus found !", "\t\"Test.Marker\"      - NOT REMOVED !"}},
      // Listed even in "Only viruses" mode, and counted as not checked.
      {"DOC PASSWORD", 0, false, {" A.DOC" + pad + "\t - File was not checked."}},
      {"DOC clean", 0, false, {}},
  };
  for (const Case& c : cases) {
    Checked k("a.doc", c.bytes, c.mode, c.readOnly);
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(k.f.window.lines, c.lines);
    const bool password = c.bytes == "DOC PASSWORD";
    // A file that cannot be checked counts as not checked rather than scanned.
    EXPECT_EQ(k.f.session->stats.filesScanned, password ? 0u : 1u);
    EXPECT_EQ(k.f.session->stats.notChecked, password ? 1u : 0u);
    EXPECT_EQ(k.f.session->stats.filesInfected, c.lines.size() == 2 ? 1u : 0u);
    // A file counts as removed only when its second line ends "Removed.", as in the first case.
    EXPECT_EQ(k.f.session->stats.filesRemoved, c.lines.size() == 2 && c.lines[1].ends_with("Removed.") ? 1u : 0u);
  }
}

TEST(CheckAndCureTest, CuresOneMacroPerPassUntilClean) {
  Checked k("a.doc", "DOC VIRUS VIRUS VIRUS", 2);
  // Every "VIRUS" is changed, one per pass, yet the file counts once as removed.
  EXPECT_EQ(k.f.Read("a.doc"), "DOC vIRUS vIRUS vIRUS");
  EXPECT_EQ(k.f.session->stats.filesRemoved, 1u);
}

TEST(CheckAndCureTest, EncryptedDocumentStillAsksThenStaysNonRemovable) {
  ScanFixture f;
  f.Write("a.doc", "DOC VIRUS CRYPT");
  f.session->options.scanMode = 1;
  // In mode 1 the one answer given is taken; there is one dialog and one bell, but an encrypted
  // document stays unchanged.
  f.window.answers = {DialogAnswer::Yes};
  CheckAndCureFile(*f.session, f.window, "a.doc");
  EXPECT_EQ(f.window.dialogs.size(), 1u);
  EXPECT_EQ(f.window.bells, 1);
  EXPECT_EQ(f.Read("a.doc"), "DOC VIRUS CRYPT");
  EXPECT_EQ(f.window.lines.at(1), "\t\"Test.Marker\"      - NON-REMOVABLE.");
}

TEST(CheckAndCureTest, FullReportListsEveryKindAndWideNamesGetNoPadding) {
  ScanFixture f;
  f.session->options.fullReport = 1;
  f.Write("a-rather-long-name.doc", "DOC");
  f.Write("p.doc", "not a compound file");
  CheckAndCureFile(*f.session, f.window, "a-rather-long-name.doc");
  CheckAndCureFile(*f.session, f.window, "p.doc");
  // With the full report, clean files and non-documents are listed too; a name wider than the
  // column gets no padding.
  EXPECT_THAT(f.window.lines, ElementsAre(" A-RATHER-LONG-NAME.DOC\t - Not infected.",
                                          " P.DOC" + std::string(13, ' ') + "\t - Not Word file or Excel file."));
}

TEST(CheckAndCureTest, MissingFileIsSkippedSilently) {
  ScanFixture f;
  f.session->options.fullReport = 1;
  // A missing file produces no line and no count, even with the full report on.
  CheckAndCureFile(*f.session, f.window, "none.doc");
  EXPECT_TRUE(f.window.lines.empty());
  EXPECT_EQ(f.session->stats.filesScanned, 0u);
}

TEST(CheckAndCureTest, QuietModeAsksToRemoveThenToDelete) {
  struct Case {
    std::string bytes;
    std::vector<DialogAnswer> answers;
    std::vector<std::string> dialogs;
    bool deleted;
  };
  const std::vector<Case> cases = {
      // Clean: the delete question names the virus from the command line.
      {"DOC clean", {DialogAnswer::Yes}, {"delete:A.DOC:\"Named.Virus\""}, true},
      // "No" to removing ends everything: no delete question.
      {"DOC VIRUS", {DialogAnswer::No}, {"remove:A.DOC:\"Test.Marker\""}, false},
      // Removed into state 0 and found clean by the re-check: nothing to delete.
      {"DOC VIRUS", {DialogAnswer::Yes}, {"remove:A.DOC:\"Test.Marker\""}, false},
      // A removal that does not take: offered for deletion, naming the virus found.
      {"DOC STUCK", {DialogAnswer::Yes, DialogAnswer::No},
       {"remove:A.DOC:\"Test.Marker\"", "delete:A.DOC:\"Test.Marker\""}, false},
  };
  for (const Case& c : cases) {
    ScanFixture f;
    f.Write("dir/a.doc", c.bytes);
    // Quiet mode asks through dialogs instead of writing lines; the answers are used in order.
    f.session->startup.interactive = 0;
    f.session->startup.quietVirusName = "Named.Virus";
    f.session->options.scanMode = 2;
    f.window.answers.assign(c.answers.begin(), c.answers.end());
    CheckAndCureFile(*f.session, f.window, "C:\\dir\\a.doc");
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(f.window.dialogs, c.dialogs);
    EXPECT_EQ(std::filesystem::exists(f.c / "dir/a.doc"), !c.deleted);
    EXPECT_TRUE(f.window.lines.empty());
    // scanMode is 0 after every case, whatever it was before the call.
    EXPECT_EQ(f.session->options.scanMode, 0);
  }
}

TEST(CheckAndCureTest, QuietModeDialogsShowTheBareFileNameOfEitherPathForm) {
  // The drive-and-backslash path and the slash path both name the same file; either way the dialog
  // shows only "A.DOC".
  for (const char* path : {"C:\\dir\\a.doc", "/dir/a.doc"}) {
    ScanFixture f;
    f.Write("dir/a.doc", "DOC VIRUS");
    f.session->startup.interactive = 0;
    CheckAndCureFile(*f.session, f.window, path);
    SCOPED_TRACE(path);
    EXPECT_THAT(f.window.dialogs, ElementsAre("remove:A.DOC:\"Test.Marker\""));
  }
}

TEST(CheckAndCureTest, ObserverSeesEveryCountedFile) {
  ScanFixture f;
  std::vector<FileOutcome> seen;
  // The observer is also called for the clean file, which is not listed; hostPath keeps the case
  // on disk.
  f.session->onFileChecked = [&](const FileOutcome& o) { seen.push_back(o); };
  f.Write("Mixed.doc", "DOC VIRUS");
  f.Write("b.doc", "DOC");
  CheckAndCureFile(*f.session, f.window, "Mixed.doc");
  CheckAndCureFile(*f.session, f.window, "b.doc");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].hostPath, f.c / "Mixed.doc");
  EXPECT_TRUE(seen[0].listed && seen[0].virusFound);
  EXPECT_EQ(seen[0].virusName, "Test.Marker");
  EXPECT_FALSE(seen[1].listed);
  EXPECT_EQ(seen[1].result, CheckResult::Clean);
}

}  // namespace
}  // namespace zurn::test
