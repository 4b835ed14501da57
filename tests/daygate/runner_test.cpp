/*
 * Drives RunDayGate against a real data file in a temporary folder, while FakeWorld stands in for
 * the clock, the pause, COMSPEC, the interpreter start and both output streams. FakeWorld logs
 * each call as an event in order, so tests can check that a due command is printed, waited for and
 * then started. They also check that a syntax error or an open error ends before any of these
 * steps. The data file tests pin its layout: a 400-byte file of four-byte slots, one per day
 * count, where only the slot in use is rewritten.
 */
#include "daygate/runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "daygate/cp437.h"
#include "daygate/messages.h"
#include "daygate/notice.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

using ::testing::ElementsAre;

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Records, in order, what the program printed, waited for and started.
class FakeWorld {
 public:
  // 1 March 2024 is stored as E8 07 01 03, the bytes the tests look for.
  CalendarDate today{2024, 3, 1};
  // Left empty, the runner chooses /bin/sh, as the run events show.
  std::optional<std::string> comspec;
  // This value is returned from runInterpreter, so false makes the start fail.
  bool interpreterStarts = true;
  std::vector<std::string> events;
  std::string output;
  std::string errors;

  // Each service captures this, so the services must not outlive this FakeWorld.
  DayGateServices Services() {
    DayGateServices s;
    s.today = [this] { return today; };
    s.wait = [this] { events.push_back("wait"); };
    s.comspec = [this] { return comspec; };
    s.runInterpreter = [this](const std::string& interpreter, const std::string& command) {
      events.push_back("run " + interpreter + " -c [" + command + "]");
      return interpreterStarts;
    };
    s.write = [this](std::string_view text) {
      output += text;
      events.push_back("print");
    };
    s.writeError = [this](std::string_view text) {
      errors += text;
      events.push_back("error");
    };
    return s;
  }

  int Run(const std::string& tail) { return RunDayGate(tail, Services()); }
};

class RunnerTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  FakeWorld world;
  std::string DataFile() const { return dir / "DAYGATE.DAT"; }
  std::string WithFile(const std::string& rest) const { return "/F=" + DataFile() + " " + rest; }
};

TEST_F(RunnerTest, DueCommandIsRecordedAnnouncedWaitedForAndStarted) {
  EXPECT_EQ(world.Run(WithFile("7 echo hello")), kExitDone);
  EXPECT_THAT(world.events, ElementsAre("print", "wait", "run /bin/sh -c [echo hello]"));
  EXPECT_EQ(world.output, Cp437ToUtf8(BuildNotice("echo hello")));

  const auto bytes = test::ReadBytes(DataFile());
  ASSERT_EQ(bytes.size(), 400u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 28, bytes.begin() + 32),
            (std::vector<uint8_t>{0xE8, 0x07, 1, 3}));
  // 396 = 400 minus the four slot bytes: the rest of a new file is zero.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 396);
}

TEST_F(RunnerTest, CommandsWithTheSameDayCountShareOneDate) {
  ASSERT_EQ(world.Run(WithFile("7 first")), kExitDone);
  const auto recorded = test::ReadBytes(DataFile());

  world.events.clear();
  world.output.clear();
  world.today = {2024, 3, 7};
  EXPECT_EQ(world.Run(WithFile("7 second")), kExitDone);
  // 7 March is six day numbers after 1 March, short of 7, so nothing is printed, waited for or
  // started, and the file stays unchanged.
  EXPECT_TRUE(world.events.empty());
  EXPECT_TRUE(world.output.empty());
  EXPECT_EQ(test::ReadBytes(DataFile()), recorded);

  // Another day count has its own slot.
  EXPECT_EQ(world.Run(WithFile("6 third")), kExitDone);
  EXPECT_THAT(world.events, ElementsAre("print", "wait", "run /bin/sh -c [third]"));

  world.events.clear();
  world.today = {2024, 3, 8};
  EXPECT_EQ(world.Run(WithFile("7 second")), kExitDone);
  EXPECT_THAT(world.events, ElementsAre("print", "wait", "run /bin/sh -c [second]"));
  // Byte 30 is slot 7's day byte: 7 * 4 + 2.
  EXPECT_EQ(test::ReadBytes(DataFile())[30], 8);
}

TEST_F(RunnerTest, KeepsBytesBeyondTheSlotsAndFillsAShortFile) {
  std::vector<uint8_t> longFile(450, 0xAB);
  WriteAll(DataFile(), longFile);
  // Slot 3 of the 0xAB file holds year 0xABAB, month 0xAB: not a real date, so due.
  ASSERT_EQ(world.Run(WithFile("3 cmd")), kExitDone);
  auto bytes = test::ReadBytes(DataFile());
  ASSERT_EQ(bytes.size(), 450u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16),
            (std::vector<uint8_t>{0xE8, 0x07, 1, 3}));
  // 446 = 450 - 4, so the bytes past the 400 slot bytes are kept.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xAB), 446);

  WriteAll(DataFile(), {0xCF, 0x07, 2, 1, 9});  // slot 0: 2 Jan 1999, one stray byte
  ASSERT_EQ(world.Run(WithFile("0 cmd")), kExitDone);
  bytes = test::ReadBytes(DataFile());
  // The short file grows to 400 bytes; its stray byte 9 stays at byte 4, and 395 = 400 - 4 - 1
  // zeros remain.
  ASSERT_EQ(bytes.size(), 400u);
  EXPECT_EQ(bytes[0], 0xE8);
  EXPECT_EQ(bytes[4], 9);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 395);
}

TEST_F(RunnerTest, SyntaxErrorTouchesNothing) {
  EXPECT_EQ(world.Run("/X=" + DataFile() + " 1 cmd"), kExitError);
  EXPECT_EQ(world.Run(WithFile("1")), kExitError);
  // Each bad line logs one error and nothing else, and no data file is made.
  EXPECT_THAT(world.events, ElementsAre("error", "error"));
  EXPECT_EQ(world.errors, std::string(kSyntaxMessage) + kSyntaxMessage);
  EXPECT_EQ(world.output, "");
  EXPECT_FALSE(std::filesystem::exists(DataFile()));
}

TEST_F(RunnerTest, UnopenableDataFileIsReportedByTheDefaultName) {
  EXPECT_EQ(world.Run("/F=" + (dir / "missing/other.dat") + " 1 cmd"), kExitError);
  // The message names DAYGATE.DAT although /F= gave another name; the open fails because the
  // folder is missing.
  EXPECT_EQ(world.errors, "Error unable to open DAYGATE.DAT file\n");
  EXPECT_THAT(world.events, ElementsAre("error"));
}

TEST_F(RunnerTest, FailedStartIsReportedButTheDateStaysRecorded) {
  world.comspec = "/no/such/interpreter";
  world.interpreterStarts = false;
  EXPECT_EQ(world.Run(WithFile("2 cmd")), kExitError);
  // The notice and the pause come before the start attempt, and the error comes after it; byte 8,
  // slot 2's year low byte, still holds 2024's 0xE8.
  EXPECT_THAT(world.events,
              ElementsAre("print", "wait", "run /no/such/interpreter -c [cmd]", "error"));
  EXPECT_TRUE(world.output.ends_with("\a\a"));
  EXPECT_EQ(world.errors, "Error loading COMMAND.COM\n");
  EXPECT_EQ(test::ReadBytes(DataFile())[8], 0xE8);
}

TEST_F(RunnerTest, TwoDigitCountRunsWhateverFollowsUncut) {
  // Nothing after two digits: the interpreter gets an empty command.
  EXPECT_EQ(world.Run(WithFile("10")), kExitDone);
  // With a two-digit count, the leading blank and all 120 x's reach the interpreter uncut.
  const std::string longCommand = " echo " + std::string(120, 'x') + " end";
  EXPECT_EQ(world.Run(WithFile("11" + longCommand)), kExitDone);
  EXPECT_THAT(world.events, ElementsAre("print", "wait", "run /bin/sh -c []", "print", "wait",
                                        "run /bin/sh -c [" + longCommand + "]"));
}

}  // namespace
}  // namespace zurn
