// daygate: runs a command at most once every N days.
//   daygate [/F=<FileName>] <day> <command>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "daygate/command_line.h"
#include "daygate/interpreter.h"
#include "daygate/runner.h"

namespace {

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

std::optional<std::string> ComspecFromEnvironment() {
  const char* value = std::getenv("COMSPEC");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void WriteToStandardOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  zurn::DayGateServices services;
  services.today = LocalToday;
  services.wait = WaitAboutThreeSeconds;
  services.comspec = ComspecFromEnvironment;
  services.runInterpreter = zurn::RunInterpreter;
  services.write = WriteToStandardOutput;
  return zurn::RunDayGate(zurn::CommandTailFromArguments(argc, argv), services);
}
