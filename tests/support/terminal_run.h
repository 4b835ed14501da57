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

namespace zurn::test {

// A program on a terminal that a test talks to, a step at a time. While the
// test does not read, the program's output fills the terminal and it waits
// there, so the test sets the pace.
class TerminalSession {
 public:
  TerminalSession(const std::string& program, const std::vector<std::string>& args, int columns);
  ~TerminalSession();  // a program still running is killed
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Reads what the program writes until `text` has appeared `times` times in
  // all; false when the program ended first or `seconds` passed.
  bool WaitFor(const std::string& text, size_t times, double seconds);
  // Types at the terminal (a Ctrl-C is "\x03").
  void Type(const std::string& text);
  // Reads everything up to the program's end; its exit status (-1 when it did not exit).
  int Finish();

  const std::string& screen() const { return screen_; }

 private:
  bool ReadSome(int timeoutMs);  // false at the end of the program's output

  int master_ = -1;
  int pid_ = -1;
  std::string screen_;
};

}  // namespace zurn::test
