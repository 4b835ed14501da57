#pragma once
// One call of the program: parse, decide from the data file whether the
// command is due, record today, show the notice, wait, start the interpreter.
// The clock, the wait, the environment, the start of the interpreter and the
// output are passed in, so the decision can be exercised without them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "daygate/day_slots.h"

namespace zurn {

struct DayGateServices {
  std::function<CalendarDate()> today;
  std::function<void()> wait;  // about three seconds in the real program
  std::function<std::optional<std::string>()> comspec;
  // Starts the interpreter with the command and waits for it; false if it
  // could not be started.
  std::function<bool(const std::string& interpreter, const std::string& command)> runInterpreter;
  // Writes UTF-8 text to standard output and flushes it.
  std::function<void(std::string_view)> write;
  // Writes UTF-8 text to standard error and flushes it: the error messages.
  std::function<void(std::string_view)> writeError;
};

// Returns the exit code.
int RunDayGate(std::string_view commandTail, const DayGateServices& services);

}  // namespace zurn
