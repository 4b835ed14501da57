// zurn as a file server's administrator runs it: scans side by side, hard
// links, hidden folders, excludes, links named on the command line, a full
// disk, the log of a scheduled job, and the refusals of the command line.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "engine/base/byte_order.h"
#include "tests/cli/zurn_test_helpers.h"
#include "tests/support/program_run.h"
#include "tests/support/terminal_run.h"
#include "tests/support/test_paths.h"

namespace zurn::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The samples' first clean Word document and first removable virus.
struct Documents {
  // Bytes of the first sample with no virus whose path ends in letter.doc; PickDocuments leaves it
  // empty if there is none and flags that as a test failure.
  std::vector<uint8_t> clean;
  // Bytes of the first sample marked removable whose path ends in .doc; it can be the same
  // sample's bytes only if that sample has a virus, so it never equals the clean pick.
  std::vector<uint8_t> infected;
  // The virus name of the infected pick, used to build the expected result lines of cures.
  std::string virus;
};

// Walks the samples once and sets each field only while it is still empty, so the first match in
// Samples() order wins and later matches are ignored.
Documents PickDocuments() {
  Documents d;
  for (const SampleDocument& s : Samples()) {
    if (d.clean.empty() && s.virus.empty() && s.path.ends_with("letter.doc")) d.clean = s.bytes;
    if (d.infected.empty() && s.removable && s.path.ends_with(".doc")) {
      d.infected = s.bytes;
      d.virus = s.virus;
    }
  }
  // EXPECT rather than ASSERT because the fixture calls this from a member initializer: a missing
  // sample fails the test, which then runs on with empty bytes.
  EXPECT_FALSE(d.clean.empty());
  EXPECT_FALSE(d.infected.empty());
  return d;
}

// The file records of a --json run, in order.
std::vector<std::string> FileRecords(const std::string& out) {
  // Keeps only lines that begin exactly with the file record's key, in output order, so comparing
  // two runs' vectors also compares their order.
  std::vector<std::string> records;
  for (const std::string& l : Lines(out)) {
    if (l.starts_with("{\"record\": \"file\"")) records.push_back(l);
  }
  return records;
}

std::string SummaryRecord(const std::string& out) {
  for (const std::string& l : Lines(out)) {
    // The summary is cut just before elapsed_seconds so two runs compare equal despite different
    // timing; if that key is absent, find gives npos and the whole line is kept.
    if (l.starts_with("{\"record\": \"summary\"")) return l.substr(0, l.find(", \"elapsed_seconds\""));
  }
  // Empty when no summary line exists, so two runs that both lack one compare equal.
  return "";
}

// Each test keeps its undo journals in a state folder of its own.
class ZurnFileServer : public ::testing::Test {
 protected:
  // Overwrites any inherited value; ACureJournalOthersMayWriteIsNeverUsed plants a journal under
  // state_/state/zurn and expects the program to meet it there.
  void SetUp() override { setenv("XDG_STATE_HOME", (state_ / "state").c_str(), 1); }
  void TearDown() override { unsetenv("XDG_STATE_HOME"); }
  // Declared first, and members are built in declaration order; SetUp runs after all of them
  // exist.
  TempDir state_;
  TempDir dir_;
  // Picked again for every test, since gtest builds a new fixture object per test.
  Documents docs_ = PickDocuments();
};

// Two scans at once must both see all 20 files clean; then a shared lock held by this process
// still lets zurn check f0.doc, while an exclusive one makes it not checked and turns the status
// into 2.
TEST_F(ZurnFileServer, ReadersShareAFileOnlyAWriterHoldsItFromUs) {
  for (int i = 0; i < 20; ++i) WriteBytes(dir_ / ("t/f" + std::to_string(i) + ".doc"), docs_.clean);
  // Two scans of the same tree at once, each with several jobs.
  std::vector<std::future<ProgramRun>> runs;
  for (int r = 0; r < 2; ++r) {
    // launch::async puts each run on its own thread so the two scans overlap; capturing by
    // reference is sound because every future is read before the test returns.
    runs.push_back(std::async(std::launch::async, [&] { return RunProgram(Zurn(), {"--json", dir_ / "t"}); }));
  }
  for (auto& run : runs) {
    const ProgramRun done = run.get();
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_THAT(done.out, HasSubstr("\"scanned\": 20, \"infected\": 0, \"removed\": 0, \"not_checked\": 0"));
  }
  // Another reader's shared lock lets us check; a writer's lock does not.
  const int fd = open((dir_ / "t/f0.doc").c_str(), O_RDONLY);
  // LOCK_NB makes the test fail at once instead of blocking if the lock can't be had; the lock
  // stays held through the next run.
  ASSERT_EQ(flock(fd, LOCK_SH | LOCK_NB), 0);
  EXPECT_EQ(RunProgram(Zurn(), {dir_ / "t"}).status, 0);
  // flock on the same descriptor converts the shared lock to an exclusive one; no other holder
  // exists, so it succeeds without waiting.
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const ProgramRun locked = RunProgram(Zurn(), {dir_ / "t"});
  // The descriptor, and with it the lock, is released only after the locked run has finished.
  close(fd);
  EXPECT_EQ(locked.status, 2);
  EXPECT_THAT(locked.err, HasSubstr(dir_ / "t/f0.doc" + ": not checked: locked by another process"));
}

// One file under 301 names must be checked once, and the records and summary must be identical
// with one job and with eight.
TEST_F(ZurnFileServer, AFileWithManyNamesIsCheckedOnceInAnyNumberOfJobs) {
  WriteBytes(dir_ / "t/a/original.doc", docs_.clean);
  // i / 30 spreads the 300 links over ten folders of 30: i = 45 becomes link1/n45.doc.
  for (int i = 0; i < 300; ++i) {
    const std::string folder = dir_ / ("t/link" + std::to_string(i / 30));
    fs::create_directories(folder);
    fs::create_hard_link(dir_ / "t/a/original.doc", folder + "/n" + std::to_string(i) + ".doc");
  }
  // Equal records between one and eight jobs show that neither the listing order nor which name
  // counts as first depends on the number of jobs.
  const ProgramRun one = RunProgram(Zurn(), {"--json", "--full-report", "--jobs", "1", dir_ / "t"});
  const ProgramRun eight = RunProgram(Zurn(), {"--json", "--full-report", "--jobs", "8", dir_ / "t"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(eight.status, 0) << eight.err;
  EXPECT_EQ(FileRecords(eight.out), FileRecords(one.out));
  EXPECT_EQ(SummaryRecord(eight.out), SummaryRecord(one.out));
  EXPECT_THAT(SummaryRecord(one.out), HasSubstr("\"scanned\": 1, \"infected\": 0, \"removed\": 0, \"not_checked\": 0"));
  const auto records = FileRecords(one.out);
  // 301 is the original plus 300 links, while the summary above says scanned 1.
  ASSERT_EQ(records.size(), 301u);
  // The test expects t/a's file to be listed before the t/linkN folders, and every later name to
  // point back to it through same_file_as.
  EXPECT_THAT(records[0], HasSubstr("original.doc\", \"result\": \"clean\""));
  EXPECT_THAT(records[1], HasSubstr("\"result\": \"same_file\", \"virus\": null, \"action\": null, "
                                    "\"same_file_as\": \"" + dir_ / "t/a/original.doc\""));
  // An infected file with two names is cured once, through its first name.
  WriteBytes(dir_ / "u/a.doc", docs_.infected);
  fs::create_hard_link(dir_ / "u/a.doc", dir_ / "u/b.doc");
  // Eight jobs first, then one; each round cures a.doc, so the infected pair is rebuilt at the end
  // of the loop.
  for (const char* jobs : {"8", "1"}) {
    const ProgramRun cure = RunProgram(Zurn(), {"--mode", "remove", "--jobs", jobs, dir_ / "u"});
    EXPECT_EQ(cure.status, 1) << cure.err;
    // The cure goes through a.doc, listed first; b.doc shares the inode and gets dashes for virus
    // and action.
    EXPECT_EQ(Lines(cure.out)[0], dir_ / "u/a.doc\tinfected\t" + docs_.virus + "\tremoved") << jobs;
    EXPECT_EQ(Lines(cure.out)[1], dir_ / "u/b.doc\tsame_file\t-\t-") << jobs;
    // Put the virus back for the next round.
    fs::remove(dir_ / "u/b.doc");
    fs::remove(dir_ / "u/a.doc");
    WriteBytes(dir_ / "u/a.doc", docs_.infected);
    fs::create_hard_link(dir_ / "u/a.doc", dir_ / "u/b.doc");
  }
}

// Hidden folders are entered by default; with --skip-hidden the infected file is never read, so
// the status is 2 for a not-checked folder, not 1 for a virus.
TEST_F(ZurnFileServer, HiddenFoldersAreScannedUnlessSkipped) {
  WriteBytes(dir_ / "home/.local/share/Trash/files/old.doc", docs_.infected);
  const ProgramRun run = RunProgram(Zurn(), {dir_ / "home"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.out, HasSubstr(dir_ / "home/.local/share/Trash/files/old.doc\tinfected"));
  const ProgramRun skipped = RunProgram(Zurn(), {"--skip-hidden", dir_ / "home"});
  EXPECT_EQ(skipped.status, 2);
  EXPECT_THAT(skipped.err, HasSubstr(dir_ / "home/.local: not checked: folder name begins with '.'"));
}

TEST_F(ZurnFileServer, ExcludedFilesAndFoldersAreLeftAlone) {
  WriteBytes(dir_ / "t/keep.doc", docs_.clean);
  WriteBytes(dir_ / "t/cache.doc", docs_.infected);
  WriteBytes(dir_ / "t/.snapshot/hourly/a.doc", docs_.infected);
  WriteBytes(dir_ / "t/sub/a.doc", docs_.infected);
  WriteBytes(dir_ / "t/other/sub/a.doc", docs_.clean);
  const ProgramRun run = RunProgram(Zurn(), {"--full-report", "--exclude", "cache.*", "--exclude-dir", ".snapshot",
                                             "--exclude", "sub/*.doc", dir_ / "t"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  // 'sub/*.doc' is a path below the target: other/sub/a.doc is not it.
  const std::vector<std::string> expected = {dir_ / "t/keep.doc\tclean\t-\t-",
                                             dir_ / "t/other/sub/a.doc\tclean\t-\t-"};
  std::vector<std::string> lines;
  // Only result lines hold tabs, so this drops the summary lines.
  for (const std::string& l : Lines(run.out)) {
    if (l.find('\t') != std::string::npos) lines.push_back(l);
  }
  EXPECT_EQ(lines, expected);
}

// Both links are named directly and followed without --follow-symlinks; the zero counts show
// neither was taken as not checked.
TEST_F(ZurnFileServer, ALinkNamedOnTheCommandLineIsFollowedAsAFolderLinkIs) {
  WriteBytes(dir_ / "real/a.doc", docs_.infected);
  fs::create_symlink(dir_ / "real/a.doc", dir_ / "file-link.doc");
  fs::create_symlink(dir_ / "real", dir_ / "folder-link");
  const ProgramRun run = RunProgram(Zurn(), {dir_ / "file-link.doc", dir_ / "folder-link"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.out, HasSubstr(dir_ / "file-link.doc\tinfected"));
  EXPECT_THAT(run.out, HasSubstr(dir_ / "folder-link/a.doc\tinfected"));
  EXPECT_THAT(run.out, HasSubstr("Not checked  : 0\nErrors       : 0\n"));
}

// file-link and dir-link lead outside t, sub-loop leads to t itself, and deeper/up leads to dir_,
// from which t is reached again.
TEST_F(ZurnFileServer, FollowedLinksAreCheckedLoopsSaidAndACureStaysInTheTree) {
  WriteBytes(dir_ / "t/in.doc", docs_.infected);
  WriteBytes(dir_ / "outside/o.doc", docs_.infected);
  fs::create_symlink("../outside/o.doc", dir_ / "t/file-link.doc");
  fs::create_symlink("../outside", dir_ / "t/dir-link");
  fs::create_symlink(".", dir_ / "t/sub-loop");
  fs::create_directories(dir_ / "t/deeper");
  fs::create_symlink("../..", dir_ / "t/deeper/up");  // leads above the target, where t is again
  const std::string t = dir_ / "t";

  // Without --follow-symlinks a linked file in the walk is reported as not checked, and a linked
  // folder is neither entered nor listed.
  const ProgramRun plain = RunProgram(Zurn(), {t});
  EXPECT_THAT(plain.err, HasSubstr(t + "/file-link.doc: not checked: symbolic link (not followed)"));
  EXPECT_THAT(plain.out, Not(HasSubstr("dir-link")));

  // With the option, links leading outside t are scanned, while the two that lead back into the
  // walk are reported as loops.
  const ProgramRun followed = RunProgram(Zurn(), {"--follow-symlinks", t});
  EXPECT_EQ(followed.status, 1) << followed.err;
  EXPECT_THAT(followed.out, HasSubstr(t + "/file-link.doc\tinfected"));
  EXPECT_THAT(followed.out, HasSubstr(t + "/dir-link/o.doc\tinfected"));
  EXPECT_THAT(followed.err, HasSubstr(t + "/sub-loop: not checked: symbolic link loop"));
  EXPECT_THAT(followed.err, HasSubstr(t + "/deeper/up: not checked: symbolic link loop"));

  // In remove mode the links that leave t are refused, so the cure writes only inside the target
  // and outside/o.doc stays infected.
  const ProgramRun cured = RunProgram(Zurn(), {"--follow-symlinks", "--mode", "remove", t});
  EXPECT_EQ(cured.status, 1) << cured.err;
  EXPECT_THAT(cured.out, HasSubstr(t + "/in.doc\tinfected\t" + docs_.virus + "\tremoved"));
  EXPECT_THAT(cured.err, HasSubstr(t + "/file-link.doc: not checked: symbolic link out of the scanned folder"));
  EXPECT_THAT(cured.err, HasSubstr(t + "/dir-link: not checked: symbolic link out of the scanned folder"));
  EXPECT_EQ(ReadBytes(dir_ / "outside/o.doc"), docs_.infected);
}

// /dev/full fails every write with ENOSPC; exec replaces the shell with zurn, so the status is
// zurn's own. Inside -c, $0 is Zurn() and $@ the remaining arguments.
TEST_F(ZurnFileServer, OutputThatCannotBeWrittenEndsTheRunWithAnError) {
  WriteBytes(dir_ / "t/a.doc", docs_.infected);
  // Both formats must report the failed write and exit 2, not the 1 that the infected file would
  // otherwise give.
  for (const char* format : {"--json", "--full-report"}) {
    const ProgramRun run =
        RunProgram("/bin/sh", {"-c", "exec \"$0\" \"$@\" > /dev/full", Zurn(), format, dir_ / "t"});
    EXPECT_EQ(run.status, 2) << format;
    EXPECT_THAT(run.err, HasSubstr("zurn: standard output: can not write the results: No space left on device"));
  }
}

TEST_F(ZurnFileServer, ProgressGoesToATerminalOnStandardErrorAndTheBellOnlyWhenAsked) {
  WriteBytes(dir_ / "t/a.doc", docs_.infected);
  // Standard output to a file, standard error on the terminal.
  const auto run = [&](const std::vector<std::string>& options) {
    // Standard output goes to a file while standard error stays on the terminal, so the screen
    // shows only what zurn writes to stderr.
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" > " + dir_ / "out", Zurn()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir_ / "t");
    return RunOnTerminal("/bin/sh", args, 200);
  };
  const TerminalRun quiet = run({});
  EXPECT_EQ(quiet.status, 1) << quiet.screen;
  // \r\033[K moves to the start of the line and clears it before each progress line.
  EXPECT_THAT(quiet.screen, HasSubstr("\r\033[K[0 scanned, 0 infected] " + dir_ / "t"));
  EXPECT_THAT(quiet.screen, Not(HasSubstr("\a")));
  // No escape sequence reaches the redirected standard output.
  EXPECT_THAT(ReadFile(dir_ / "out"), Not(HasSubstr("\033")));
  const TerminalRun bell = run({"--bell"});
  // The bell is rung on the terminal only with --bell, and never written into the results.
  EXPECT_THAT(bell.screen, HasSubstr("\a"));
  EXPECT_THAT(ReadFile(dir_ / "out"), Not(HasSubstr("\a")));
}

// Two runs appended to one log must each leave a header, the command line, the database and the
// summary count.
TEST_F(ZurnFileServer, TheLogKeepsEveryRunWithItsHeader) {
  WriteBytes(dir_ / "t/a.doc", docs_.clean);
  const std::string log = dir_ / "zurn.log";
  for (int i = 0; i < 2; ++i) ASSERT_EQ(RunProgram(Zurn(), {"--log", log, dir_ / "t"}).status, 0);
  const std::vector<std::string> lines = Lines(ReadFile(log));
  const auto count = [&](const std::string& start) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
  };
  // ZURN_VERSION is pasted into the literal at compile time, so the header must carry the built
  // version.
  EXPECT_EQ(count("==== zurn " ZURN_VERSION " run started "), 2);
  EXPECT_EQ(count("Command line : " + Zurn() + " --log " + log + " " + dir_ / "t"), 2);
  EXPECT_EQ(count("Database     : " + BinDir() + "/PXDRV1.OXD ("), 2);
  EXPECT_EQ(count("Files scanned: 1"), 2);
  ASSERT_FALSE(lines.empty());
  // The file starts with a run header, so nothing precedes the first run.
  EXPECT_TRUE(lines[0].starts_with("==== zurn ")) << lines[0];
}

TEST_F(ZurnFileServer, APasswordProtectedDocumentIsNotCheckedAndSaysWhy) {
  const std::string protectedDocument = CorpusDir() + "/encrypted/wv__95-password1.doc";
  if (!fs::exists(protectedDocument)) GTEST_SKIP() << "no corpus";
  fs::copy_file(protectedDocument, dir_ / "locked.doc");
  const ProgramRun run = RunProgram(Zurn(), {"--json", dir_ / "locked.doc"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr(dir_ / "locked.doc: not checked: password-protected"));
  EXPECT_THAT(run.out, HasSubstr("\"result\": \"password_protected\""));
  // The protected document counts under not_checked and not under scanned.
  EXPECT_THAT(run.out, HasSubstr("\"scanned\": 0, \"infected\": 0, \"removed\": 0, \"not_checked\": 1"));
}

// Each argument list must be refused with status 2, a message prefixed zurn: on stderr and nothing
// on stdout; empty strings for path options are rejected too.
TEST_F(ZurnFileServer, CommandLineErrorsAreSaidAsZurnsAndStopTheRun) {
  WriteBytes(dir_ / "t/a.doc", docs_.clean);
  const std::string t = dir_ / "t";
  const std::vector<std::vector<std::string>> refused = {
      {"--bogus", t},        {"--jobs", "0", t},        {"--mode", "clean", t}, {"-0", t},
      {"--database", "", t}, {"--mask", "", t},         {"--log", "", t},       {"--report", "", t},
      {"--backup", "", t},   {"--exclude", "", t},      {"--files-from", ""},
  };
  for (const auto& args : refused) {
    const ProgramRun run = RunProgram(Zurn(), args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_TRUE(run.err.starts_with("zurn: ")) << args[0] << ": " << run.err;
    EXPECT_EQ(run.out, "") << args[0];
  }
}

// The terminal holds zurn's lines until the test reads them, so the scan
// waits while the test types.
TEST_F(ZurnFileServer, EveryCtrlCAsksAgainAfterACancel) {
  // 4000 extra names for one file make the scan long enough to interrupt; with one job and the
  // terminal holding output, it stalls until the test reads.
  WriteBytes(dir_ / "t/a.doc", docs_.clean);
  for (int i = 0; i < 4000; ++i) fs::create_hard_link(dir_ / "t/a.doc", dir_ / ("t/n" + std::to_string(i) + ".doc"));
  TerminalSession zurn(Zurn(), {"--full-report", "--jobs", "1", dir_ / "t"}, 200);
  const std::string question = "Abort current scanning? [o]k, [c]ancel: ";
  ASSERT_TRUE(zurn.WaitFor("\tsame_file", 1, 30)) << zurn.screen();
  // \x03 is the Ctrl-C character typed on the terminal.
  zurn.Type("\x03");
  ASSERT_TRUE(zurn.WaitFor(question, 1, 30)) << zurn.screen();
  zurn.Type("c\n");
  // The scan went on after the answer...
  const size_t listed = std::count(zurn.screen().begin(), zurn.screen().end(), '\t');
  ASSERT_TRUE(zurn.WaitFor("\tsame_file", listed / 3 + 5, 30)) << zurn.screen();
  // ...and the next Ctrl-C asks again.
  zurn.Type("\x03");
  ASSERT_TRUE(zurn.WaitFor(question, 2, 30)) << zurn.screen();
  zurn.Type("o\n");
  // 130 is the status after the user confirms the abort.
  EXPECT_EQ(zurn.Finish(), 130);
  EXPECT_THAT(zurn.screen(), HasSubstr("Scanning interrupted by user!"));
}

// The backup folder lies in a folder the walk enters after the first cure made it.
TEST_F(ZurnFileServer, TheBackupFolderInsideTheTreeIsNeverWalkedNorCured) {
  // Both backups keep the infected bytes and no saved/b exists, so the backup folder was not
  // entered and its copies were not backed up again.
  const auto check = [&](const TempDir& dir, const std::string& counts, const std::string& shown) {
    EXPECT_THAT(shown, HasSubstr(counts));
    EXPECT_EQ(ReadBytes(dir / "t/b/saved/a/x.doc"), docs_.infected);
    EXPECT_EQ(ReadBytes(dir / "t/b/saved/c/y.doc"), docs_.infected);
    EXPECT_FALSE(fs::exists(dir / "t/b/saved/b"));
  };
  // One and two jobs, since with two the walk may reach t/b while the other job is still curing.
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    TempDir dir;
    WriteBytes(dir / "t/a/x.doc", docs_.infected);
    WriteBytes(dir / "t/b/clean.doc", docs_.clean);
    WriteBytes(dir / "t/c/y.doc", docs_.infected);
    const ProgramRun run =
        RunProgram(Zurn(), {"--mode", "remove", "--jobs", jobs, "--backup", dir / "t/b/saved", dir / "t"});
    EXPECT_EQ(run.status, 1) << run.err;
    check(dir, "Files scanned: 3\nLooked at    : 3\nInfected     : 2\nVirus removed: 2\n", run.out);
  }
  // Asked on a terminal, answered "yes to all".
  TempDir dir;
  WriteBytes(dir / "t/a/x.doc", docs_.infected);
  WriteBytes(dir / "t/b/clean.doc", docs_.clean);
  WriteBytes(dir / "t/c/y.doc", docs_.infected);
  // "a" answers yes to all at the first question.
  const TerminalRun asked =
      RunOnTerminal(Zurn(), {"--mode", "ask", "--backup", dir / "t/b/saved", dir / "t"}, 200, "a\n");
  EXPECT_EQ(asked.status, 1) << asked.screen;
  // The terminal turns each \n into \r\n, so the same counts are expected with carriage returns.
  check(dir, "Files scanned: 3\r\nLooked at    : 3\r\nInfected     : 2\r\nVirus removed: 2\r\n", asked.screen);
}

TEST_F(ZurnFileServer, ADatabaseWhoseCountDisagreesWithTheFileIsNotLoaded) {
  std::vector<uint8_t> image = ReadBytes(BinDir() + "/PXDRV1.OXD");
  ASSERT_GT(image.size(), 48u + 64u);
  StoreU16(image.data() + 24, 1);  // one record said, more in the file
  WriteBytes(dir_ / "bad.oxd", image);
  WriteBytes(dir_ / "t/a.doc", docs_.clean);
  const ProgramRun run = RunProgram(Zurn(), {"--database", dir_ / "bad.oxd", dir_ / "t"});
  EXPECT_EQ(run.status, 2);
  // The load fails on the length check of the first section and the run stops with status 2 before
  // scanning.
  EXPECT_THAT(run.err, HasSubstr("zurn: " + dir_ / "bad.oxd: can not load the virus database: bad section at "
                                 "offset 0: length"));
  EXPECT_THAT(run.err, HasSubstr("does not match its 1 records"));
}

TEST_F(ZurnFileServer, ACureJournalOthersMayWriteIsNeverUsed) {
  WriteBytes(dir_ / "t/a.doc", docs_.infected);
  // The journal's name is built from the device and inode of the infected file.
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "t/a.doc").c_str(), &st), 0);
  const fs::path journals = state_ / "state/zurn";
  fs::create_directories(journals);
  // The journal folder is owner-only, so only the journal file's own mode can be at fault.
  fs::permissions(journals, fs::perms::owner_all);
  const fs::path journal = journals / ("cure-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino));
  WriteBytes(journal, {1, 2, 3});
  // chmod after writing, since the mode the file is created with depends on the umask.
  chmod(journal.c_str(), 0666);
  const ProgramRun run = RunProgram(Zurn(), {"--mode", "remove", dir_ / "t"});
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_THAT(run.err, HasSubstr(dir_ / "t/a.doc: not checked: the undo journal of an unfinished cure is not "
                                 "the running user's own"));
  // The refused journal leaves the infected file unwritten.
  EXPECT_EQ(ReadBytes(dir_ / "t/a.doc"), docs_.infected);
}

}  // namespace
}  // namespace zurn::test
