#include "cli/terminal_scan_window.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

namespace zurn {

std::atomic<bool> TerminalScanWindow::stopRequested{false};

TerminalScanWindow::TerminalScanWindow(const ScanSession& session, bool json)
    : session_(session),
      json_(json),
      stdoutTerminal_(isatty(STDOUT_FILENO) == 1),
      stderrTerminal_(isatty(STDERR_FILENO) == 1),
      stdinTerminal_(isatty(STDIN_FILENO) == 1) {}

void TerminalScanWindow::ShowProgress() {
  if (!stderrTerminal_) return;
  const ScanStatistics& s = session_.stats;
  std::fprintf(stderr, "\r\033[K[scanned %u infected %u removed %u] %s", s.filesScanned, s.filesInfected,
               s.filesRemoved, session_.runState.pathBuffer.c_str());
  std::fflush(stderr);
  progressShown_ = true;
}

void TerminalScanWindow::ClearProgress() {
  if (!progressShown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progressShown_ = false;
}

void TerminalScanWindow::AppendResultLine(const std::string& line) {
  ++lineCount_;
  if (json_) return;
  ClearProgress();
  std::cout << line << '\n' << std::flush;
}

void TerminalScanWindow::ShowMessage(std::string_view, std::string_view text, MessageIcon) {
  ClearProgress();
  (json_ ? std::cerr : std::cout) << text << '\n' << std::flush;
}

std::string TerminalScanWindow::ReadAnswerLine() {
  std::string answer;
  if (!std::getline(std::cin, answer)) return {};
  return answer;
}

DialogAnswer TerminalScanWindow::RunVirusFoundDialog() {
  ClearProgress();
  for (;;) {
    std::cerr << "In file: " << dialogFileName << "  virus found: " << dialogVirusText
              << "\nRemove the virus? [y]es, [n]o, yes to [a]ll, n[o] to all: " << std::flush;
    if (!std::cin) return DialogAnswer::No;
    const std::string a = ReadAnswerLine();
    if (!std::cin) return DialogAnswer::No;
    if (a == "y" || a == "Y") return DialogAnswer::Yes;
    if (a == "n" || a == "N") return DialogAnswer::No;
    if (a == "a" || a == "A") return DialogAnswer::YesToAll;
    if (a == "o" || a == "O") return DialogAnswer::NoToAll;
  }
}

bool TerminalScanWindow::AskOkCancel(std::string_view, std::string_view text) {
  if (!stdinTerminal_) return true;  // nobody to ask: Ctrl-C means stop
  ClearProgress();
  std::cerr << text << " [o]k, [c]ancel: " << std::flush;
  std::cin.clear();
  const std::string a = ReadAnswerLine();
  return !(a == "c" || a == "C");
}

void TerminalScanWindow::Bell() {
  // Only a terminal rings; piped output stays free of control characters.
  if (stdoutTerminal_ && !json_) {
    std::cout << '\a' << std::flush;
  }
}

void TerminalScanWindow::RingAlarm() {
  // The pauses only keep a terminal's bells apart: without one, nothing waits.
  if (!stdoutTerminal_ || json_) return;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Bell();
  }
}

}  // namespace zurn
