// daygate: runs a command at most once every N days.
//   daygate [/F=<FileName>] <day> <command>
//   daygate --help | --version

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <thread>

#include "daygate/command_line.h"
#include "daygate/interpreter.h"
#include "daygate/runner.h"

namespace {

// Reads the clock in local time, so the day changes at local midnight; tm_year counts from 1900
// and tm_mon from 0, so tm_year 124 and tm_mon 2 give March 2024.
zurn::CalendarDate LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  zurn::CalendarDate date;
  date.year = static_cast<uint16_t>(local.tm_year + 1900);
  date.month = static_cast<uint8_t>(local.tm_mon + 1);
  date.day = static_cast<uint8_t>(local.tm_mday);
  return date;
}

// 55 ticks of the 18.2 Hz PC timer.
void WaitAboutThreeSeconds() { std::this_thread::sleep_for(std::chrono::milliseconds(3021)); }

// A COMSPEC that is set but empty still comes back as an empty string rather than as nothing, and
// ChooseInterpreter passes it on unchanged.
std::optional<std::string> ComspecFromEnvironment() {
  const char* value = std::getenv("COMSPEC");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Flushed at once so the notice is on screen during the wait that follows it, before the
// interpreter writes to the same terminal.
void WriteToStandardOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void WriteToStandardError(std::string_view text) {
  // Standard output is flushed first, so text already written there, such as the notice, appears
  // before the error on a shared terminal.
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Printed only for --help or -h alone; the exit codes it lists are kExitDone and kExitError, which
// RunDayGate returns.
constexpr const char* kHelp = R"(Usage: daygate [/F=FILE] DAYS COMMAND...
Runs COMMAND at most once every DAYS days (0 to 99).

daygate keeps, for each DAYS value, the date on which it last let a command
run, in a 400-byte data file (DAYGATE.DAT in the current directory, or FILE
with /F=). When DAYS days or more have passed since that date (0: always),
it records today, shows a notice with the command's first word, waits about
three seconds, and runs the command; otherwise it does nothing. Commands
given the same DAYS share one date. Days are counted without leap days.

How the command is run: the arguments after DAYS are joined with single
spaces into one command line, which the shell ($COMSPEC, else /bin/sh) runs
with -c as one command string. The shell reads that string again: quotes
given on daygate's own command line are gone by then, and $(...), `...`,
;, | and > in it take effect. Write the command as one quoted argument
when it needs quoting of its own, and never put untrusted text in it:
  daygate 7 'backup.sh "My Documents"'
The day field is read as a DOS command tail: up to two digits, then the
command, so "daygate 123 x" waits 12 days and runs "3 x".

Options:
  /F=FILE     the data file to use instead of DAYGATE.DAT
  --help      show this text and exit
  --version   show the version and exit

Exit status: 0 the command ran or was not due (the command's own status is
not passed on), 5 a syntax error, a data file that cannot be opened, or a
shell that cannot be started (messages on standard error).
)";

}  // namespace

int main(int argc, char** argv) {
  // Only as the sole argument: anything else is a DOS command tail.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  // The version request is also honoured only alone; ZURN_VERSION is joined to the literal at
  // compile time, so it must expand to a string literal.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts("daygate " ZURN_VERSION);
    return 0;
  }
  zurn::DayGateServices services;
  services.today = LocalToday;
  services.wait = WaitAboutThreeSeconds;
  services.comspec = ComspecFromEnvironment;
  services.runInterpreter = zurn::RunInterpreter;
  services.write = WriteToStandardOutput;
  services.writeError = WriteToStandardError;
  // The process status is RunDayGate's code alone, 0 or 5; whatever the command itself returned is
  // not part of it.
  return zurn::RunDayGate(zurn::CommandTailFromArguments(argc, argv), services);
}
