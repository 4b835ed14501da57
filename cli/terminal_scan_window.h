#pragma once
// The scan window of the terminal front end: list lines and messages on
// standard output (or, with --json, messages on standard error and no list),
// the virus-found question on the terminal, a progress line on standard error
// when it is a terminal, and Ctrl-C as the stop request.

#include <atomic>
#include <string>
#include <vector>

#include "scan/scan_session.h"
#include "scan/scan_window.h"

namespace zurn {

class TerminalScanWindow : public ScanWindow {
 public:
  TerminalScanWindow(const ScanSession& session, bool json);

  // Set by the SIGINT handler; taken by TakeStopRequest.
  static std::atomic<bool> stopRequested;

  void ShowScanningState() override { scanning = 1; abortRequested = 0; }
  void ShowFinishedState(bool) override { ClearProgress(); resultsShown = 1; }
  void ShowIdleState() override { resultsShown = 0; scanning = 0; lineCount_ = 0; }
  void HideStopButton() override {}
  void RepaintScanArea() override {}
  void RepaintPathPanel() override { ShowProgress(); }
  void RepaintStatsPanel() override { ShowProgress(); }
  void AppendResultLine(const std::string& line) override;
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
  bool json_;
  bool stdoutTerminal_;
  bool stderrTerminal_;
  bool stdinTerminal_;
  bool progressShown_ = false;
  int lineCount_ = 0;
};

}  // namespace zurn
