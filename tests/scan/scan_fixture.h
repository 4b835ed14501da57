#pragma once
// A recording scan window, a small document engine over marker bytes, and a
// session on two temporary drives (C: and D:) for the scan-control tests.
//
// Documents of the fake engine: a file that does not begin with "DOC" is not
// compound; "PASSWORD" makes it password-protected; every "VIRUS" is one
// infected macro, removed one per pass (its first byte lower-cased); "STUCK"
// is a virus whose removal reports success but changes nothing; "CRYPT" sets
// the encrypted-document flag; "SLOW" makes the check take a few milliseconds,
// so that checks on several threads finish out of order.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "scan/scan_run.h"
#include "scan/scan_session.h"
#include "scan/scan_window.h"
#include "tests/support/test_paths.h"

namespace zurn::test {

class RecordingWindow : public ScanWindow {
 public:
  std::vector<std::string> lines;
  std::vector<std::string> messages;
  std::vector<std::string> dialogs;  // "found:FILE:TEXT", "remove:...", "delete:..."
  std::deque<DialogAnswer> answers;  // scripted; No when empty
  int stopRequestsAt = -1;           // TakeStopRequest answers true on this call (0-based)
  bool okToAbort = true;
  int stopPolls = 0;
  int bells = 0;
  bool finishedInterrupted = false;
  int idleCount = 0;

  void ShowScanningState() override {
    scanning = 1;
    abortRequested = 0;
  }
  void ShowFinishedState(bool interrupted) override {
    finishedInterrupted = interrupted;
    resultsShown = 1;
  }
  void ShowIdleState() override {
    ++idleCount;
    resultsShown = 0;
    scanning = 0;
    lines.clear();
  }
  void HideStopButton() override {}
  void RepaintScanArea() override {}
  void RepaintPathPanel() override {}
  void RepaintStatsPanel() override {}
  void AppendResultLine(const std::string& line) override { lines.push_back(line); }
  void DeleteFirstResultLine() override {
    if (!lines.empty()) lines.erase(lines.begin());
  }
  int ResultLineCount() const override { return static_cast<int>(lines.size()); }
  void SelectResultLine(int) override {}
  void RepaintResultList() override {}
  int MeasureTextWidth(const std::string& text) const override { return static_cast<int>(text.size()) * 7; }
  void ShowProgressPopup() override {}
  void RepaintProgressPopup() override {}
  DialogAnswer RunVirusFoundDialog() override { return Answer("found"); }
  DialogAnswer RunRemoveVirusDialog() override { return Answer("remove"); }
  DialogAnswer RunDeleteFileDialog() override { return Answer("delete"); }
  void ShowMessage(std::string_view, std::string_view text, MessageIcon) override {
    messages.emplace_back(text);
  }
  bool AskOkCancel(std::string_view, std::string_view text) override {
    messages.emplace_back(text);
    return okToAbort;
  }
  bool TakeStopRequest() override { return stopPolls++ == stopRequestsAt; }
  void Bell() override { ++bells; }

  // The names in the first list lines of the files ("A.DOC" from " A.DOC   \t - ...").
  std::vector<std::string> ListedNames() const;

 private:
  DialogAnswer Answer(const char* kind) {
    dialogs.push_back(std::string(kind) + ":" + dialogFileName + ":" + dialogVirusText);
    if (answers.empty()) return DialogAnswer::No;
    DialogAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
};

DocumentEngine MarkerEngine();

// A session whose C: and D: are two temporary folders; C: is current.
struct ScanFixture {
  TempDir c;
  TempDir d;
  TempDir state;  // the undo journals of the session's cures
  std::unique_ptr<ScanSession> session;
  RecordingWindow window;

  ScanFixture();
  // Writes a file below C: (host-relative path with '/').
  void Write(const std::string& relative, const std::string& bytes, const TempDir* drive = nullptr);
  std::string Read(const std::string& relative) const;
  // A scan of `target` ("C:\DOCS", ...).
  void Scan(const std::string& target);
};

}  // namespace zurn::test
