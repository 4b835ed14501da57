#pragma once
// The command line "DAYGATE [/F=<FileName>] <day> <command>", read from one
// text the way a DOS command tail is read.

#include <optional>
#include <string>
#include <string_view>

namespace zurn {

struct DayGateCommand {
  std::string dataFileName = "DAYGATE.DAT";
  unsigned dayCount = 0;   // 0..99, also the slot index in the data file
  std::string command;     // the text after the day field, handed to the interpreter
};

// Joins the program's arguments (without the program name) with single
// spaces, which gives the text the parser reads.
std::string CommandTailFromArguments(int argc, const char* const* argv);

// Returns nothing when the syntax message is due.
std::optional<DayGateCommand> ParseCommandLine(std::string_view tail);

}  // namespace zurn
