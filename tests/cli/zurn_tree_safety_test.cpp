// zurn against a hostile or awkward file system: names differing only in case,
// links swapped in while a remove run cures, a run killed in the middle of a
// cure, entries that cannot be checked, and the backup folder.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "cli/json_lines.h"
#include "engine/signatures/virus_database.h"
#include "tests/cli/zurn_test_helpers.h"
#include "tests/support/program_run.h"
#include "tests/support/sample_word_documents.h"
#include "tests/support/test_paths.h"
#include "tests/support/vba_builder.h"
#include "tests/support/word97_builder.h"

namespace zurn::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

Signature W97Signature() {
  VirusTable table;
  EXPECT_EQ(LoadVirusDatabase(BinDir() + "/PXDRV1.OXD", table), 0);
  for (const VirusRecord& r : table.records) {
    if (r.Name() == "Test.W97.Macro") return r.signature;
  }
  ADD_FAILURE() << "Test.W97.Macro missing from the shipped database";
  return {};
}

// A Word 97 document whose second module carries the signature; `moduleBytes`
// grows that module (the bytes a cure wipes).
std::vector<uint8_t> InfectedWord97(size_t moduleBytes = 400) {
  const Signature signature = W97Signature();
  Word97Document d;
  d.table.descriptorIds = {3, 4};
  d.table.names = {{3, "Project.MODULE1.AutoOpen"}, {4, "Project.MODULE2.FileSave"}};
  for (int m = 1; m <= 2; ++m) {
    std::vector<uint8_t> tail = FillerBytes(m == 2 ? moduleBytes : 400, static_cast<uint8_t>(m));
    if (m == 2) std::copy(signature.begin(), signature.end(), tail.begin() + 40);
    d.modules.push_back({"MODULE" + std::to_string(m), BuildVbaModuleStream(tail).bytes});
  }
  return BuildWord97Document(d).file;
}

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each test keeps its undo journals in a state folder of its own.
class ZurnTreeSafety : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_STATE_HOME", (state_ / "state").c_str(), 1); }
  void TearDown() override { unsetenv("XDG_STATE_HOME"); }
  // Journals left in the state folder.
  size_t Journals() const {
    std::error_code ec;
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(state_ / "state/zurn", ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  TempDir state_;
};

TEST_F(ZurnTreeSafety, TargetsAndReportsAreTheExactNamesGiven) {
  TempDir dir;
  const std::vector<uint8_t> infected = InfectedWord97();
  WriteBytes(dir / "docs/mine.doc", infected);
  fs::create_directories(dir / "DOCS");
  // A folder twin in case only, here a link leading out of the tree.
  WriteBytes(dir / "b/docs/theirs.doc", infected);
  WriteBytes(dir / "outside/theirs.doc", infected);
  fs::create_directory_symlink("../outside", dir / "b/DOCS");

  ProgramRun run = RunProgram(Zurn(), {dir / "docs"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr(dir / "docs/mine.doc\tinfected"));

  run = RunProgram(Zurn(), {"--mode", "remove", dir / "b/docs"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(ReadFile(dir / "b/docs/theirs.doc") != AsText(infected)) << "the folder named was not cured";
  EXPECT_TRUE(ReadFile(dir / "outside/theirs.doc") == AsText(infected)) << "the twin was written";

  // Reports: never into a twin file, never into a twin folder.
  WriteBytes(dir / "X/Thesis.txt", {'m', 'y', ' ', 't', 'e', 'x', 't'});
  fs::create_directories(dir / "X/logs");
  run = RunProgram(Zurn(), {"--report", dir / "X/THESIS.TXT", dir / "docs"});
  EXPECT_EQ(ReadFile(dir / "X/Thesis.txt"), "my text");
  EXPECT_THAT(ReadFile(dir / "X/THESIS.TXT"), HasSubstr("MINE.DOC"));
  run = RunProgram(Zurn(), {"--report", dir / "X/LOGS/new.log", dir / "docs"});
  EXPECT_FALSE(fs::exists(dir / "X/logs/new.log"));
  EXPECT_FALSE(fs::exists(dir / "X/LOGS"));
}

// Swaps `name` with `stand-in` atomically and back, until told to stop.
void SwapUntil(const std::string& name, const std::string& standIn, const std::atomic<bool>& stop) {
  while (!stop.load()) {
    renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, standIn.c_str(), RENAME_EXCHANGE);
    std::this_thread::yield();
  }
}

TEST_F(ZurnTreeSafety, LinksSwappedInDuringARemoveRunNeverLetAWriteLeaveTheTree) {
  const std::vector<uint8_t> infected = InfectedWord97();
  constexpr int kRuns = 10;
  constexpr int kFiles = 40;
  int runsWritingOutside = 0;
  for (int run = 0; run < kRuns; ++run) {
    TempDir dir;
    for (int i = 0; i < kFiles; ++i) {
      WriteBytes(dir / ("outside/d/f" + std::to_string(i) + ".doc"), infected);
      WriteBytes(dir / ("tree/d/f" + std::to_string(i) + ".doc"), infected);
      WriteBytes(dir / ("outside/g" + std::to_string(i) + ".doc"), infected);
      WriteBytes(dir / ("tree/g" + std::to_string(i) + ".doc"), infected);
    }
    // Stand-ins: a link to the outside folder for the folder, and a link to
    // an outside file for one of the files.
    fs::create_directory_symlink("../outside/d", dir / "tree/d-link");
    fs::create_symlink("../outside/g7.doc", dir / "tree/g7-link");
    std::atomic<bool> stop{false};
    std::thread folderSwapper(SwapUntil, dir / "tree/d", dir / "tree/d-link", std::cref(stop));
    std::thread fileSwapper(SwapUntil, dir / "tree/g7.doc", dir / "tree/g7-link", std::cref(stop));
    const ProgramRun result = RunProgram(Zurn(), {"--mode", "remove", dir / "tree"});
    stop = true;
    folderSwapper.join();
    fileSwapper.join();
    EXPECT_NE(result.status, -1) << result.err;
    bool outsideWritten = false;
    for (const auto& e : fs::recursive_directory_iterator(dir / "outside")) {
      if (e.is_regular_file() && ReadFile(e.path()) != AsText(infected)) outsideWritten = true;
    }
    runsWritingOutside += outsideWritten ? 1 : 0;
  }
  EXPECT_EQ(runsWritingOutside, 0) << "of " << kRuns << " runs";
}

// Starts zurn without waiting; output goes to /dev/null.
pid_t StartZurn(const std::vector<std::string>& args) {
  std::vector<std::string> all = {Zurn()};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

TEST_F(ZurnTreeSafety, ARunKilledAtAnyMomentOfACureLeavesTheOriginalOrTheCureAndTheNextRunFinishes) {
  // A big document whose infected module is big, so that the cure takes long.
  const std::vector<uint8_t> original = InfectedWord97(4u << 20);
  TempDir dir;
  WriteBytes(dir / "ref/big.doc", original);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProgram(Zurn(), {"--mode", "remove", dir / "ref/big.doc"}).status, 1);
  const auto duration = std::chrono::steady_clock::now() - started;
  const std::string cured = ReadFile(dir / "ref/big.doc");
  ASSERT_TRUE(cured != AsText(original));
  ASSERT_EQ(cured.size(), original.size());

  std::mt19937 random(20261214);
  constexpr int kTrials = 10;
  int halfCured = 0;
  int notFinished = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const std::string doc = dir / "big.doc";
    WriteBytes(doc, original);
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(duration) *
                       std::uniform_real_distribution<double>(0.2, 1.0)(random);
    const pid_t child = StartZurn({"--mode", "remove", doc});
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string after = ReadFile(doc);
    if (after != AsText(original) && after != cured && Journals() == 0) ++halfCured;
    // The next run puts the original back and cures it whole.
    RunProgram(Zurn(), {"--mode", "remove", doc});
    if (ReadFile(doc) != cured || Journals() != 0) ++notFinished;
  }
  EXPECT_EQ(halfCured, 0) << "of " << kTrials << " trials";
  EXPECT_EQ(notFinished, 0) << "of " << kTrials << " trials";
}

TEST_F(ZurnTreeSafety, EntriesMetButNotCheckedAreSaidCountedAndMakeTheExitStatusTwo) {
  TempDir dir;
  const std::vector<uint8_t> infected = InfectedWord97();
  std::string clean = ReadFile(SourceDir() + "/README.md");
  WriteBytes(dir / "t/a.doc", {clean.begin(), clean.end()});
  WriteBytes(dir / "t/locked.doc", infected);
  WriteBytes(dir / "t/.hidden/h.doc", infected);
  fs::create_symlink("a.doc", dir / "t/link.doc");
  ASSERT_EQ(mkfifo((dir / "t/pipe.doc").c_str(), 0644), 0);
  const int fd = open((dir / "t/locked.doc").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const ProgramRun run = RunProgram(Zurn(), {"--json", "--skip-hidden", dir / "t"});
  const ProgramRun text = RunProgram(Zurn(), {"--skip-hidden", dir / "t"});
  close(fd);
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_THAT(run.err, HasSubstr("zurn: " + (dir / "t/locked.doc") + ": not checked: locked by another process\n"));
  EXPECT_THAT(run.err, HasSubstr("zurn: " + (dir / "t/.hidden") + ": not checked: folder name begins with '.'"));
  EXPECT_THAT(run.err, HasSubstr("zurn: " + (dir / "t/link.doc") + ": not checked: symbolic link"));
  EXPECT_THAT(run.err, HasSubstr("zurn: " + (dir / "t/pipe.doc") + ": not checked: not a regular file"));
  EXPECT_THAT(run.out, HasSubstr("{\"record\": \"file\", \"path\": \"" + (dir / "t/locked.doc") +
                                 "\", \"result\": \"not_checked\", \"reason\": \"locked by another process\", "
                                 "\"virus\": null, \"action\": null}"));
  EXPECT_THAT(run.out, HasSubstr("\"not_checked\": 4"));
  EXPECT_EQ(text.status, 2);
  EXPECT_THAT(text.out, HasSubstr("Not checked  : 4\n"));
  // A virus found still decides the exit status.
  WriteBytes(dir / "t/b.doc", infected);
  EXPECT_EQ(RunProgram(Zurn(), {"--skip-hidden", dir / "t"}).status, 1);
}

// Runs zurn where permissions apply: as root, inside a user namespace of its
// own, where root's override of file modes does not reach the host's files.
std::optional<ProgramRun> RunWithoutOverride(const std::vector<std::string>& args, const std::string& probe) {
  if (geteuid() != 0) return RunProgram(Zurn(), args);
  if (RunProgram("/usr/bin/unshare", {"--user", "/usr/bin/test", "-r", probe}).status == 0) return std::nullopt;
  std::vector<std::string> wrapped = {"--user", Zurn()};
  wrapped.insert(wrapped.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/unshare", wrapped);
}

TEST_F(ZurnTreeSafety, FoldersAndFilesThatCannotBeReadAreSaidNotChecked) {
  TempDir dir;
  const std::vector<uint8_t> infected = InfectedWord97();
  WriteBytes(dir / "closed/a.doc", infected);
  WriteBytes(dir / "t/sub/a.doc", infected);
  WriteBytes(dir / "t/secret.doc", infected);
  for (const std::string& p : {dir / "closed", dir / "t/sub", dir / "t/secret.doc"}) chmod(p.c_str(), 0);
  const auto target = RunWithoutOverride({dir / "closed"}, dir / "closed");
  const auto tree = RunWithoutOverride({dir / "t"}, dir / "closed");
  for (const std::string& p : {dir / "closed", dir / "t/sub"}) chmod(p.c_str(), 0700);
  chmod((dir / "t/secret.doc").c_str(), 0600);
  if (!target) GTEST_SKIP() << "file modes cannot be made to apply here (root without user namespaces)";
  EXPECT_EQ(target->status, 2) << target->out << target->err;
  EXPECT_EQ(target->err, "zurn: " + (dir / "closed") + ": not checked: permission denied\n");
  EXPECT_EQ(tree->status, 2) << tree->out << tree->err;
  EXPECT_THAT(tree->err, HasSubstr("zurn: " + (dir / "t/sub") + ": not checked: permission denied\n"));
  EXPECT_THAT(tree->err, HasSubstr("zurn: " + (dir / "t/secret.doc") + ": not checked: permission denied\n"));
  EXPECT_THAT(tree->out, HasSubstr("Not checked  : 2\n"));
}

TEST_F(ZurnTreeSafety, MountPointsInsideTheTreeAreCheckedNotTakenForSwappedEntries) {
  TempDir dir;
  const std::vector<uint8_t> infected = InfectedWord97();
  WriteBytes(dir / "t/other.doc", infected);
  WriteBytes(dir / "t/over.doc", {'c', 'l', 'e', 'a', 'n'});
  WriteBytes(dir / "src.doc", infected);
  fs::create_directories(dir / "t/mnt");
  // A file system mounted on a folder of the tree, and a file mounted over a
  // file's name: the listing sees the names' own inodes, the opens see what
  // is mounted there. Done in a mount namespace of the test's own.
  const std::string script =
      "mount -t tmpfs none \"$1/t/mnt\" && cp \"$1/src.doc\" \"$1/t/mnt/x.doc\" && "
      "mount --bind \"$1/src.doc\" \"$1/t/over.doc\" && shift 2 && exec \"$@\"";
  for (const char* jobs : {"1", "4"}) {
    const ProgramRun run =
        RunProgram("/usr/bin/unshare", {"--user", "--map-root-user", "--mount", "/bin/sh", "-c", script, "sh", dir.path(),
                                        "--", Zurn(), "--jobs", jobs, "--json", dir / "t"});
    // zurn ran only if its start record is there; otherwise the namespace or
    // the mounts could not be made here.
    if (run.out.find("\"record\": \"start\"") == std::string::npos) {
      GTEST_SKIP() << "no mount namespace here: " << run.err;
    }
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("\"infected\": 3")) << run.out;
    EXPECT_THAT(run.out, HasSubstr("\"not_checked\": 0")) << run.err;
  }
}

TEST_F(ZurnTreeSafety, NamesNoDosPathCanHoldAndPathsLongerThanTheSystemAllowsAreChecked) {
  TempDir dir;
  const std::vector<uint8_t> infected = InfectedWord97();
  WriteBytes(dir / "t/a\\b.doc", infected);
  WriteBytes(dir / "t/c:d.doc", infected);
  std::string deep = dir / "t";
  while (deep.size() < PATH_MAX + 200) deep += "/" + std::string(200, 'n');
  // Made relative step by step: the whole path is longer than an open accepts.
  const int root = open((dir / "t").c_str(), O_RDONLY | O_DIRECTORY);
  int at = dup(root);
  for (size_t i = 0; i * 201 < PATH_MAX + 200; ++i) {
    ASSERT_EQ(mkdirat(at, std::string(200, 'n').c_str(), 0755), 0);
    const int next = openat(at, std::string(200, 'n').c_str(), O_RDONLY | O_DIRECTORY);
    close(at);
    at = next;
  }
  const int file = openat(at, "deep.doc", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(write(file, infected.data(), infected.size()), static_cast<ssize_t>(infected.size()));
  close(file);
  close(at);
  close(root);
  const ProgramRun run = RunProgram(Zurn(), {"--json", dir / "t"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\"infected\": 3"));
  EXPECT_THAT(run.out, HasSubstr("\"not_checked\": 0"));
}

TEST_F(ZurnTreeSafety, TargetsBelowAFolderWithABackslashInItsNameAreChecked) {
  TempDir dir;
  const fs::path target = fs::path(dir / "share\\2019") / "t";
  WriteBytes(target / "in.doc", InfectedWord97());
  const ProgramRun run = RunProgram(Zurn(), {"--json", target.string(), (target / "in.doc").string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\"infected\": 2, \"removed\": 0, \"not_checked\": 0, \"errors\": 0"));
  // The same folder as the current one.
  const fs::path saved = fs::current_path();
  fs::current_path(target);
  const ProgramRun here = RunProgram(Zurn(), {"--json", "."});
  fs::current_path(saved);
  EXPECT_EQ(here.status, 1) << here.err;
  EXPECT_THAT(here.out, HasSubstr(JsonString((target / "in.doc").string())));
}

TEST_F(ZurnTreeSafety, BackupKeepsTheOriginalNeverOverwritesAndFollowsNoLink) {
  TempDir dir;
  const std::vector<uint8_t> infected = InfectedWord97();
  WriteBytes(dir / "t/sub/a.doc", infected);
  WriteBytes(dir / "bk/sub/a.doc", {'o', 'l', 'd'});
  ProgramRun run = RunProgram(Zurn(), {"--mode", "remove", "--backup", dir / "bk", dir / "t"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(ReadFile(dir / "bk/sub/a.doc"), "old");
  EXPECT_TRUE(ReadFile(dir / "bk/sub/a.doc.1") == AsText(infected));
  EXPECT_TRUE(ReadFile(dir / "t/sub/a.doc") != AsText(infected));

  // A link planted in the backup folder: no copy through it, and no cure without a copy.
  WriteBytes(dir / "t/sub/a.doc", infected);
  fs::remove_all(dir / "bk/sub");
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "bk/sub");
  run = RunProgram(Zurn(), {"--mode", "remove", "--backup", dir / "bk", dir / "t"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(": not cured: "));
  EXPECT_THAT(run.out, HasSubstr(dir / "t/sub/a.doc\tinfected\tTest.W97.Macro\tnot_removed"));
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  EXPECT_TRUE(ReadFile(dir / "t/sub/a.doc") == AsText(infected)) << "cured without a backup copy";
}

}  // namespace
}  // namespace zurn::test
