#pragma once
// The scan window of the terminal front end. The result lines of zurn come
// from the per-file outcomes (PrintResultLine), not from the list lines of the
// scan run, which are the desktop program's. A progress line goes to standard
// error when both standard output and standard error are a terminal, at most
// ten times a second, cut to the terminal's width, and is cleared before any
// other line. The virus-found question is asked on the terminal; Ctrl-C is
// the stop request.

#include <atomic>
#include <chrono>
#include <string>

#include "scan/scan_session.h"
#include "scan/scan_window.h"

namespace zurn {

class TerminalScanWindow : public ScanWindow {
 public:
  // showProgress: false for --quiet and --json.
  TerminalScanWindow(const ScanSession& session, bool showProgress);

  // Set by the SIGINT handler; taken by TakeStopRequest.
  static std::atomic<bool> stopRequested;

  // A line on standard output (or `err` on standard error), after the
  // progress line is cleared. Standard output is flushed after each line
  // unless HoldResultLines() was called; FlushResultLines() then sends them.
  void PrintResultLine(const std::string& line);
  void HoldResultLines() { holdResultLines_ = true; }
  void FlushResultLines();
  void PrintError(const std::string& line);

  void ShowScanningState() override { scanning = 1; abortRequested = 0; }
  void ShowFinishedState(bool) override { ClearProgress(); resultsShown = 1; }
  void ShowIdleState() override { resultsShown = 0; scanning = 0; lineCount_ = 0; }
  void HideStopButton() override {}
  void RepaintScanArea() override {}
  void RepaintPathPanel() override { ShowProgress(); }
  void RepaintStatsPanel() override { ShowProgress(); }
  void AppendResultLine(const std::string&) override { ++lineCount_; }
  void DeleteFirstResultLine() override { if (lineCount_ > 0) --lineCount_; }
  int ResultLineCount() const override { return lineCount_; }
  void SelectResultLine(int) override {}
  void RepaintResultList() override {}
  // A nominal 7 pixels per character, the average width of the desktop's list font.
  int MeasureTextWidth(const std::string& text) const override { return static_cast<int>(text.size()) * 7; }
  void ShowProgressPopup() override {}
  void RepaintProgressPopup() override {}
  DialogAnswer RunVirusFoundDialog() override;
  DialogAnswer RunRemoveVirusDialog() override { return DialogAnswer::No; }
  DialogAnswer RunDeleteFileDialog() override { return DialogAnswer::No; }
  void ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon) override;
  bool AskOkCancel(std::string_view caption, std::string_view text) override;
  bool TakeStopRequest() override { return stopRequested.exchange(false); }
  void Bell() override;
  void RingAlarm() override;

 private:
  void ShowProgress();
  void ClearProgress();
  std::string ReadAnswerLine();

  const ScanSession& session_;
  bool showProgress_;
  bool stdoutTerminal_;
  bool stdinTerminal_;
  bool progressShown_ = false;
  bool holdResultLines_ = false;
  std::chrono::steady_clock::time_point lastProgress_{};
  int lineCount_ = 0;
};

}  // namespace zurn
