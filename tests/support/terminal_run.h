#pragma once
// Runs a built program on a pseudo-terminal of a given width, as a user at a
// terminal would: standard input, output and error are the terminal.

#include <string>
#include <vector>

namespace zurn::test {

struct TerminalRun {
  int status = -1;     // the exit status; -1 when the program did not exit normally
  std::string screen;  // everything written to the terminal, escape codes included
  double seconds = 0;  // how long the program ran
};

// `typed` is typed at the terminal before the program starts reading.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args, int columns,
                          const std::string& typed = "");

}  // namespace zurn::test
