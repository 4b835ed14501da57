// zurn --jobs: several jobs print, report and cure exactly what one job does
// over built trees (infected, clean, damaged and real documents), and Ctrl-C
// stops a run on several jobs cleanly.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/cli/zurn_test_helpers.h"
#include "tests/support/program_run.h"
#include "tests/support/sample_documents.h"
#include "tests/support/test_paths.h"
#include "tests/support/tree_contents.h"

namespace zurn::test {
namespace {

namespace fs = std::filesystem;

// `copies` copies of the sample tree below `root`, in folders C000, C001, ...
void WriteSampleCopies(const fs::path& root, int copies) {
  const auto samples = Samples();
  std::string error;
  for (int i = 0; i < copies; ++i) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "C%03d", i);
    ASSERT_TRUE(WriteSampleDocuments(samples, (root / folder).string(), error)) << error;
  }
}

// Sample documents, damaged ones, and the real documents of the shared corpus
// when the checkout has it.
void WriteMixedTree(const fs::path& root) {
  WriteSampleCopies(root, 4);
  const auto samples = Samples();
  for (const SampleDocument& d : samples) {
    std::string bytes(d.bytes.begin(), d.bytes.end());
    const std::string name = fs::path(d.path).filename().string();
    if (bytes.size() > 48) {
      std::string noFat = bytes;
      noFat.replace(44, 4, std::string(4, '\0'));  // a header without FAT sectors
      std::ofstream(root / ("DAMAGED/nofat_" + name), std::ios::binary) << noFat;
    }
    fs::create_directories(root / "DAMAGED");
    std::ofstream(root / ("DAMAGED/cut_" + name), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  if (fs::is_directory(CorpusDir())) fs::copy(CorpusDir(), root / "REAL", fs::copy_options::recursive);
  fs::create_directories(root / "EMPTY/DEEPER");
}

// The value of `key` in one JSON line: a string without its quotes, or the
// token up to the next ',' or '}'.
std::string JsonField(const std::string& line, const std::string& key) {
  size_t at = line.find("\"" + key + "\"");
  if (at == std::string::npos) return "";
  at = line.find(':', at);
  if (at == std::string::npos) return "";
  at = line.find_first_not_of(' ', at + 1);
  if (at == std::string::npos) return "";
  if (line[at] == '"') return line.substr(at + 1, line.find('"', at + 1) - at - 1);
  return line.substr(at, line.find_first_of(",}", at) - at);
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::string report;  // without the line of its date and time
  std::map<std::string, std::string> tree;
  std::string secondOut;  // a second run over the tree the first left
};

// The output without what differs from run to run: the report's date and
// time, the summary's elapsed time.
std::string WithoutTimes(const std::string& text) {
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Date and time of checking:") || line.starts_with("Time ")) continue;
    const size_t elapsed = line.find(", \"elapsed_seconds\"");
    if (elapsed != std::string::npos) line.erase(elapsed, line.find('}', elapsed) - elapsed);
    kept += line + "\n";
  }
  return kept;
}

TEST(ZurnJobs, EightJobsPrintReportAndCureWhatOneJobDoes) {
  TempDir dir;
  const fs::path pristine = dir / "pristine";
  const fs::path tree = dir / "tree";
  const fs::path report = dir / "zurn.log";
  WriteMixedTree(pristine);
  const auto original = TreeContents(pristine);
  struct Case {
    const char* what;
    std::vector<std::string> options;
  } cases[] = {
      {"scan: list lines and report of every file", {"--full-report", "--report", report.string()}},
      {"remove: JSON lines and report of every file",
       {"--mode", "remove", "--json", "--full-report", "--report", report.string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome byJobs[2];
    for (int i = 0; i < 2; ++i) {
      // Both runs see the same tree at the same path, so their output can be compared byte for byte.
      fs::remove_all(tree);
      fs::remove(report);
      fs::copy(pristine, tree, fs::copy_options::recursive);
      std::vector<std::string> args = {"--jobs", i == 0 ? "1" : "8"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(tree.string());
      const ProgramRun run = RunProgram(Zurn(), args);
      byJobs[i] = {run.status, WithoutTimes(run.out), run.err, WithoutTimes(ReadFile(report)), TreeContents(tree), ""};
      if (c.options[0] == std::string("--mode")) byJobs[i].secondOut = WithoutTimes(RunProgram(Zurn(), args).out);
    }
    const Outcome& one = byJobs[0];
    const Outcome& eight = byJobs[1];
    EXPECT_EQ(one.status, 1) << one.err;
    EXPECT_EQ(eight.status, one.status) << eight.err;
    EXPECT_EQ(eight.out, one.out);
    EXPECT_EQ(eight.err, one.err);
    EXPECT_EQ(eight.report, one.report);
    EXPECT_EQ(eight.secondOut, one.secondOut);
    EXPECT_TRUE(eight.tree == one.tree) << "the cures differ";
    ASSERT_EQ(eight.tree.size(), original.size());
    for (const auto& [path, bytes] : eight.tree) EXPECT_EQ(bytes.size(), original.at(path).size()) << path;
    if (c.options[0] == std::string("--mode")) {
      EXPECT_NE(eight.tree, original) << "nothing was cured";
      // Nothing is left that a second run could remove.
      EXPECT_EQ(JsonField(Lines(eight.secondOut).back(), "removed"), "0") << eight.secondOut;
    } else {
      EXPECT_EQ(eight.tree, original);
    }
  }
}

// A --files-from list of the tree's files with, between them, what a list
// may name besides: a missing file, a folder, a FIFO, a device, a link (followed),
// a second name of a listed file, a path to normalise, an entry too long to be a
// path; with -0, an empty entry (a batch mark) after every seventh.
std::string MixedList(const fs::path& tree) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(tree)) {
    if (e.is_regular_file() && !e.is_symlink()) files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  const fs::path first = files.front();
  fs::create_directories(tree / "OTHER");
  fs::create_symlink(first, tree / "OTHER/link.doc");
  fs::create_hard_link(first, tree / "OTHER/twin.doc");
  EXPECT_EQ(mkfifo((tree / "OTHER/pipe.doc").c_str(), 0600), 0);
  const std::vector<std::string> extras = {
      (tree / "gone.doc").string(), (tree / "C001").string(), (tree / "OTHER/pipe.doc").string(), "/dev/null",
      (tree / "OTHER/link.doc").string(), (tree / "OTHER/twin.doc").string(),
      (tree / "C002/./../C002").string() + "//" + first.filename().string(), std::string(20000, 'x')};
  const size_t step = files.size() / (extras.size() + 1);
  std::string list;
  for (size_t i = 0; i < files.size(); ++i) {
    list += files[i] + '\0';
    if (i % step == step - 1 && i / step < extras.size()) list += extras[i / step] + '\0';
    if (i % 7 == 6) list += '\0';
  }
  return list;
}

TEST(ZurnJobs, AListOnSeveralJobsSaysWhatOneJobSaysInListOrder) {
  TempDir dir;
  const fs::path pristine = dir / "pristine";
  const fs::path tree = dir / "tree";
  WriteSampleCopies(pristine, 4);
  struct Case {
    const char* what;
    std::vector<std::string> options;
  } cases[] = {
      {"scan: JSON lines with batch ends", {"--json", "--full-report", "--batch-marks"}},
      {"remove: list lines", {"--mode", "remove", "--full-report"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome byJobs[2];
    for (int i = 0; i < 2; ++i) {
      fs::remove_all(tree);
      fs::copy(pristine, tree, fs::copy_options::recursive);
      const std::string list = MixedList(tree);
      std::vector<std::string> args = {"--jobs", i == 0 ? "1" : "4", "-0", "--files-from", "-"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const ProgramRun run = RunProgramWithInput(Zurn(), args, list);
      byJobs[i] = {run.status, WithoutTimes(run.out), run.err, "", TreeContents(tree), ""};
    }
    const Outcome& one = byJobs[0];
    const Outcome& four = byJobs[1];
    EXPECT_EQ(four.status, one.status);
    EXPECT_EQ(four.out, one.out);
    EXPECT_EQ(four.err, one.err);
    EXPECT_TRUE(four.tree == one.tree) << "the cures differ";

    // What one job says: every entry that is no file to check, in list order,
    // each an error; the link followed; the second name said, not an error.
    EXPECT_EQ(one.status, 1) << one.err;
    const std::vector<std::string> errors = Lines(one.err);
    const std::vector<std::string> expected = {
        "zurn: " + (tree / "gone.doc").string() + ": no such file or directory",
        "zurn: " + (tree / "C001").string() + ": is a directory (a file list names files)",
        "zurn: " + (tree / "OTHER/pipe.doc").string() + ": not a regular file or directory",
        "zurn: /dev/null: not a regular file or directory",
        "zurn: standard input: entry ",
    };
    ASSERT_EQ(errors.size(), expected.size()) << one.err;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(errors[i].starts_with(expected[i])) << errors[i];
    EXPECT_NE(one.out.find(tree / "OTHER/link.doc"), std::string::npos);
    EXPECT_NE(one.out.find(tree / "OTHER/twin.doc"), std::string::npos);
    EXPECT_EQ(one.out.find("/./"), std::string::npos) << "a listed path is shown normalised";
    if (c.options[0] == std::string("--json")) {
      EXPECT_NE(one.out.find("\"same_file_as\": \""), std::string::npos);
      // The errors fall in the batches of their entries: the batch ends add up to the summary.
      int batchEnds = 0;
      int errorsInBatches = 0;
      for (const std::string& line : Lines(one.out)) {
        if (!line.starts_with("{\"record\": \"batch_end\"")) continue;
        ++batchEnds;
        errorsInBatches += std::stoi(JsonField(line, "errors"));
      }
      EXPECT_GE(batchEnds, 4);
      EXPECT_EQ(errorsInBatches, 5);
      EXPECT_EQ(JsonField(Lines(one.out).back(), "errors"), "5");
    } else {
      EXPECT_NE(one.out.find("Errors       : 5"), std::string::npos) << one.out;
      EXPECT_NE(four.tree, TreeContents(pristine)) << "nothing was cured";
    }
  }
}

TEST(ZurnJobs, JobsMustBeAPositiveCount) {
  TempDir dir;
  for (const char* jobs : {"0", "-2", "many"}) {
    const ProgramRun run = RunProgram(Zurn(), {"--jobs", jobs, dir.path()});
    EXPECT_EQ(run.status, 2) << jobs << run.out;
    EXPECT_EQ(run.out.find("Files scanned"), std::string::npos) << jobs;
  }
}

// Starts zurn with standard output on a pipe (standard input /dev/null, so a
// stop request needs nobody's confirmation), sends SIGINT once the first
// JSON record of a file has come, and collects the rest.
ProgramRun InterruptAfterFirstFile(const std::vector<std::string>& args) {
  ProgramRun run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  std::vector<char*> argv;
  const std::string program = Zurn();
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int in = open("/dev/null", O_RDWR);
    if (in < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(in, STDERR_FILENO);
    close(pipeFds[0]);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  bool signalled = false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    run.out.append(buffer, static_cast<size_t>(got));
    if (!signalled && run.out.find("\"file\"") != std::string::npos) {
      kill(pid, SIGINT);
      signalled = true;
    }
  }
  close(pipeFds[0]);
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

TEST(ZurnJobs, CtrlCStopsAllJobsCleanlyAndCuresNothingUnlisted) {
  TempDir dir;
  const fs::path tree = dir / "tree";
  WriteSampleCopies(tree, 250);  // 2000 files
  const auto before = TreeContents(tree);

  const ProgramRun run =
      InterruptAfterFirstFile({"--jobs", "4", "--mode", "remove", "--json", "--full-report", tree.string()});
  ASSERT_EQ(run.status, 130) << "not an orderly stop\n" << run.out;
  std::set<std::string> listed;
  std::string summary;
  for (const std::string& line : Lines(run.out)) {
    const std::string record = JsonField(line, "record");
    if (record == "file") listed.insert(JsonField(line, "path"));
    if (record == "summary") summary = line;
  }
  EXPECT_EQ(JsonField(summary, "interrupted"), "true") << run.out;
  EXPECT_LT(listed.size(), before.size()) << "the run was not stopped";
  EXPECT_EQ(JsonField(summary, "scanned"), std::to_string(listed.size())) << summary;
  const auto after = TreeContents(tree);
  for (const auto& [path, bytes] : after) {
    EXPECT_EQ(bytes.size(), before.at(path).size()) << path;
    if (bytes != before.at(path)) {
      EXPECT_TRUE(listed.contains((tree / path).string())) << path << " was changed but never listed";
    }
  }
}

}  // namespace
}  // namespace zurn::test
