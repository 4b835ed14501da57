// The built program, run as a black box in a temporary folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "daygate/cp437.h"
#include "daygate/messages.h"
#include "daygate/notice.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

// exitCode stays -1 when the shell did not exit normally.
struct ProgramRun {
  int exitCode = -1;
  std::string output;
  std::string errors;
};

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `prefix daygate arguments` with the folder as working directory.
ProgramRun RunDayGateIn(const test::TempDir& dir, const std::string& arguments,
                        const std::string& prefix = "") {
  // Output goes to files in the same folder as the data file and is read back after the run.
  const std::string out = dir / "stdout.txt";
  const std::string err = dir / "stderr.txt";
  // libfaketime is preloaded before the sanitizer runtime in sanitized builds.
  const std::string line = "cd '" + dir.path() + "' && ASAN_OPTIONS=verify_asan_link_order=0 " +
                           prefix + " '" + test::BinDir() + "/daygate' " + arguments + " > '" +
                           out + "' 2> '" + err + "'";
  // prefix sits just before the program, so an environment assignment or a faketime wrapper
  // applies to the daygate run and not to the cd.
  const int status = std::system(line.c_str());
  ProgramRun run;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.output = Slurp(out);
  run.errors = Slurp(err);
  return run;
}

// Returns the four bytes at dayCount * 4, or fewer if the file ends first, so a short file
// compares unequal instead of being read past its end.
std::vector<uint8_t> Slot(const std::string& path, unsigned dayCount) {
  const std::string bytes = Slurp(path);
  std::vector<uint8_t> slot;
  for (unsigned i = 0; i < 4 && dayCount * 4 + i < bytes.size(); ++i) {
    slot.push_back(static_cast<uint8_t>(bytes[dayCount * 4 + i]));
  }
  return slot;
}

// The bytes go in the data file's order: year low byte, year high byte, day, month; year 2024
// gives 0xE8 then 0x07.
std::vector<uint8_t> SlotOf(int year, int month, int day) {
  return {static_cast<uint8_t>(year & 0xFF), static_cast<uint8_t>(year >> 8),
          static_cast<uint8_t>(day), static_cast<uint8_t>(month)};
}

// Gives today as a local calendar date; the test reads it before and after the runs so that a run
// crossing midnight still matches one of them.
std::vector<uint8_t> LocalTodaySlot() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return SlotOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

TEST(DayGateProgram, RunsTheCommandOnceADayAndRecordsToday) {
  test::TempDir dir;
  const auto before = LocalTodaySlot();
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun first = RunDayGateIn(dir, "1 echo hello");
  // Only the first run, the one that starts the command, is timed.
  const auto waited = std::chrono::steady_clock::now() - start;
  const ProgramRun second = RunDayGateIn(dir, "1 echo hello");
  const auto after = LocalTodaySlot();

  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.output, Cp437ToUtf8(BuildNotice("echo hello")) + "hello\n");
  EXPECT_GE(waited, std::chrono::milliseconds(3000));  // the pause before the command
  EXPECT_EQ(second.exitCode, 0);
  // A second run on the same day with day count 1 is not due, so nothing is printed.
  EXPECT_EQ(second.output, "");

  const std::string dataFile = dir / "DAYGATE.DAT";
  // The new data file has 400 bytes, and slot 1 holds today.
  EXPECT_EQ(std::filesystem::file_size(dataFile), 400u);
  const auto recorded = Slot(dataFile, 1);
  EXPECT_TRUE(recorded == before || recorded == after);
}

TEST(DayGateProgram, BadDayCountPrintsTheSyntaxAndFails) {
  test::TempDir dir;
  const ProgramRun run = RunDayGateIn(dir, "x");
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, kSyntaxMessage);
  // A COMSPEC that names no program makes the start fail with exit code 5; neither run leaves a
  // DAYGATE.DAT behind.
  const ProgramRun noShell = RunDayGateIn(dir, "/F=other.dat 0 true", "COMSPEC=/no/such/shell");
  EXPECT_EQ(noShell.exitCode, 5);
  EXPECT_EQ(noShell.errors, "Error loading COMMAND.COM\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "DAYGATE.DAT"));
}

TEST(DayGateProgram, HelpAndVersionExitZeroAndTouchNothing) {
  test::TempDir dir;
  const ProgramRun help = RunDayGateIn(dir, "--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("Usage: daygate [/F=FILE] DAYS COMMAND"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("as one command string"), std::string::npos) << help.output;
  const ProgramRun version = RunDayGateIn(dir, "--version");
  EXPECT_EQ(version.exitCode, 0);
  // ZURN_VERSION must be a string literal, since it is joined to the literals around it.
  EXPECT_EQ(version.output, "daygate " ZURN_VERSION "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "DAYGATE.DAT"));
}

TEST(DayGateProgram, TakesTodayFromTheSystemClockAndTheInterpreterFromComspec) {
  test::TempDir dir;
  const std::string dataFile = dir / "gate.dat";
  {
    std::vector<char> bytes(400, 0);
    const auto slot = SlotOf(2024, 3, 1);
    // Slot 7 starts at byte 28, that is 7 * 4.
    std::copy(slot.begin(), slot.end(), bytes.begin() + 28);
    std::ofstream(dataFile, std::ios::binary).write(bytes.data(), 400);
  }

  // 23:00 on 7 March is only six day numbers after 1 March, so the run is not due however late in
  // the day it is; 01:00 on 8 March is due.
  const ProgramRun early =
      RunDayGateIn(dir, "/F=gate.dat 7 echo ran", "faketime '2024-03-07 23:00:00'");
  EXPECT_EQ(early.exitCode, 0);
  EXPECT_EQ(early.output, "");
  EXPECT_EQ(Slot(dataFile, 7), SlotOf(2024, 3, 1));

  // echo as the interpreter shows the arguments it was given.
  const ProgramRun due = RunDayGateIn(dir, "/F=gate.dat 7 echo ran",
                                      "COMSPEC=/bin/echo faketime '2024-03-08 01:00:00'");
  EXPECT_EQ(due.exitCode, 0);
  // The notice ends in two bells with no line end, so echo's output follows on the same line,
  // showing the interpreter is given -c and then the command.
  EXPECT_TRUE(due.output.ends_with("\a\a-c echo ran\n")) << due.output;
  // The due run records 8 March in slot 7.
  EXPECT_EQ(Slot(dataFile, 7), SlotOf(2024, 3, 8));
}

}  // namespace
}  // namespace zurn
