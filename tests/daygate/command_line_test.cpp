/*
 * Checks how a command tail is split into data file name, day count and command, and how arguments
 * are joined into a tail. An optional /F= or /f= option comes first, where the last one wins and
 * an empty name is kept; without it the name is DAYGATE.DAT. Then comes a day count of one or two
 * digits, then the command: one blank is eaten after a single digit, but none after two.
 */
#include "daygate/command_line.h"

#include <gtest/gtest.h>

namespace zurn {
namespace {

struct ParseCase {
  const char* tail;
  const char* file;
  unsigned day;
  const char* command;
};

TEST(ParseCommandLine, ReadsOptionsDayCountAndCommand) {
  const ParseCase cases[] = {
      {"7 echo hi", "DAYGATE.DAT", 7, "echo hi"},
      {"   0 run", "DAYGATE.DAT", 0, "run"},
      {"1  two blanks", "DAYGATE.DAT", 1, " two blanks"},  // only one blank is eaten
      {"7 ", "DAYGATE.DAT", 7, ""},
      // Two digits: the command keeps its leading blank.
      {"12 echo", "DAYGATE.DAT", 12, " echo"},
      {"99", "DAYGATE.DAT", 99, ""},
      // A third digit starts the command.
      {"123 x", "DAYGATE.DAT", 12, "3 x"},
      {"/F=a.dat 5 cmd", "a.dat", 5, "cmd"},
      {"/f=low 5 cmd", "low", 5, "cmd"},
      {"/F=first  /f=last 3 c", "last", 3, "c"},
      {"/F= 4 c", "", 4, "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const auto parsed = ParseCommandLine(c.tail);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->dataFileName, c.file);
    EXPECT_EQ(parsed->dayCount, c.day);
    EXPECT_EQ(parsed->command, c.command);
  }
}

TEST(ParseCommandLine, RejectsBadOptionsAndDayCounts) {
  // "7" fails yet "7 " and "99" pass: a single digit needs a blank after it, while two digits end
  // the count by themselves.
  const char* const bad[] = {
      "",        "   ",          "x 1 cmd", "7",       "7x cmd", "-1 cmd",
      "1\techo",  // a tab is not a blank
      "/G=a 1 c", "/F 1 c",      "/Fa 1 c", "/F",      "/",      "/F=a",
      "/F=a x",
  };
  for (const char* tail : bad) {
    SCOPED_TRACE(tail);
    EXPECT_FALSE(ParseCommandLine(tail).has_value());
  }
}

TEST(CommandTailFromArguments, JoinsArgumentsWithSingleBlanks) {
  const char* const argv[] = {"daygate", "/F=x", "12", "echo \"a  b\""};
  // Arguments after the program name are joined with one blank each, and the quotes and blanks
  // inside an argument are kept as they are.
  EXPECT_EQ(CommandTailFromArguments(4, argv), "/F=x 12 echo \"a  b\"");
  EXPECT_EQ(CommandTailFromArguments(1, argv), "");
}

}  // namespace
}  // namespace zurn
