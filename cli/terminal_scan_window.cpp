#include "cli/terminal_scan_window.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "cli/text_lines.h"
#include "cli/utf8.h"

namespace zurn {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);  // at most 10 updates a second

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The first `columns` characters of a UTF-8 text (one column per character;
// a sequence is never split).
std::string CutToColumns(const std::string& text, int columns) {
  int used = 0;
  for (size_t i = 0; i < text.size();) {
    if (used == columns) return text.substr(0, i);
    const size_t n = Utf8SequenceLength(text, i);
    i += n == 0 ? 1 : n;
    ++used;
  }
  return text;
}

}  // namespace

std::atomic<bool> TerminalScanWindow::stopRequested{false};

TerminalScanWindow::TerminalScanWindow(const ScanSession& session, bool showProgress)
    : session_(session),
      showProgress_(showProgress && isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1),
      stdoutTerminal_(isatty(STDOUT_FILENO) == 1),
      stdinTerminal_(isatty(STDIN_FILENO) == 1) {}

void TerminalScanWindow::ShowProgress() {
  if (!showProgress_) return;
  const auto now = std::chrono::steady_clock::now();
  // The interval counts from the last update shown, even when a result line
  // has cleared it since: a burst of results must not bring a burst of updates.
  if (lastProgress_ != std::chrono::steady_clock::time_point{} && now - lastProgress_ < kProgressInterval) return;
  lastProgress_ = now;
  const ScanStatistics& s = session_.stats;
  const std::string& dosPath = session_.runState.pathBuffer;
  const std::string path = TextPath(session_.dos.ToHostPath(dosPath).value_or(dosPath), /*escapeNonUtf8=*/true);
  const std::string line = "[" + std::to_string(s.filesScanned) + " scanned, " + std::to_string(s.filesInfected) +
                           " infected] " + path;
  // One column short of the width, so the cursor never wraps to a new line.
  std::fprintf(stderr, "\r\033[K%s", CutToColumns(line, TerminalColumns() - 1).c_str());
  std::fflush(stderr);
  progressShown_ = true;
}

void TerminalScanWindow::ClearProgress() {
  if (!progressShown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progressShown_ = false;
}

void TerminalScanWindow::PrintResultLine(const std::string& line) {
  ClearProgress();
  std::cout << line << '\n';
  if (!holdResultLines_) std::cout.flush();
}

void TerminalScanWindow::FlushResultLines() { std::cout.flush(); }

void TerminalScanWindow::PrintError(const std::string& line) {
  ClearProgress();
  std::cout.flush();
  std::cerr << line << '\n' << std::flush;
}

void TerminalScanWindow::ShowMessage(std::string_view, std::string_view text, MessageIcon) {
  // The scan run's closing verdict is summed up over every target instead.
  if (text.starts_with("Viruses found")) return;
  PrintError("zurn: " + std::string(text));
}

std::string TerminalScanWindow::ReadAnswerLine() {
  std::string answer;
  if (!std::getline(std::cin, answer)) return {};
  return answer;
}

DialogAnswer TerminalScanWindow::RunVirusFoundDialog() {
  ClearProgress();
  for (;;) {
    std::cerr << "In file: " << TextPath(dialogHostPath, /*escapeNonUtf8=*/false)
              << "  virus found: " << dialogVirusText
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
  if (stdoutTerminal_ && showProgress_) {
    ClearProgress();
    std::cout << '\a' << std::flush;
  }
}

void TerminalScanWindow::RingAlarm() {
  // The pauses only keep a terminal's bells apart: without one, nothing waits.
  if (!stdoutTerminal_ || !showProgress_) return;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Bell();
  }
}

}  // namespace zurn
