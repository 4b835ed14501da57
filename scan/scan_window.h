#pragma once
// The boundary between the scan control and the window that shows a scan: the
// fields the scan control and the virus-found dialogs read and write, the
// display-state operations, the result list, and the three dialogs as calls
// that return the user's answer. The Qt main window implements it, so does the
// terminal front end, and so does a recording fake in the tests.

#include <cstdint>
#include <string>
#include <string_view>

namespace zurn {

enum class MessageIcon { None, Stop, Question };

// Answers of the virus-found dialogs. The remove and delete questions only
// answer Yes or No.
enum class DialogAnswer { Yes, No, YesToAll, NoToAll };

class ScanWindow {
 public:
  virtual ~ScanWindow() = default;

  // Fields on the boundary.
  uint16_t scanning = 0;
  uint16_t resultsShown = 0;
  uint16_t abortRequested = 0;
  uint16_t removeConfirmed = 0;
  uint16_t closeAllowed = 1;
  std::string dialogFileName;   // the file name the dialogs show
  std::string dialogVirusText;  // '"', the virus name, '"'
  std::string dialogHostPath;   // the file asked about as a host path, for front ends that show it whole

  // Display states.
  virtual void ShowScanningState() = 0;
  virtual void ShowFinishedState(bool interrupted) = 0;
  virtual void ShowIdleState() = 0;
  // The run hides the stop button before its closing messages.
  virtual void HideStopButton() = 0;
  // The lower part of the client area (from 56/100 of its height), the stop
  // button, the list and the counters panel, repainted at the start of a run.
  virtual void RepaintScanArea() = 0;
  virtual void RepaintPathPanel() = 0;
  virtual void RepaintStatsPanel() = 0;

  // The result list: lines are appended (and the list scrolled one line down),
  // never sorted; a tab is a column stop.
  virtual void AppendResultLine(const std::string& line) = 0;
  virtual void DeleteFirstResultLine() = 0;
  virtual int ResultLineCount() const = 0;
  virtual void SelectResultLine(int index) = 0;
  virtual void RepaintResultList() = 0;
  // Width in pixels of a text in the main window's default font.
  virtual int MeasureTextWidth(const std::string& text) const = 0;

  // Quiet mode: the "Wait please..." popup.
  virtual void ShowProgressPopup() = 0;
  virtual void RepaintProgressPopup() = 0;

  // The three virus-found dialogs, modal; they show dialogFileName and
  // dialogVirusText. Only their buttons answer.
  virtual DialogAnswer RunVirusFoundDialog() = 0;   // "VIRUSFOUND_DIALOG": all four answers
  virtual DialogAnswer RunRemoveVirusDialog() = 0;  // "VIRUSFOUND_REMOVEDIALOG": Yes or No
  virtual DialogAnswer RunDeleteFileDialog() = 0;   // "VIRUSFOUND_DELETEDIALOG": Yes or No

  // Message boxes. Ask returns true for OK.
  virtual void ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon) = 0;
  virtual bool AskOkCancel(std::string_view caption, std::string_view text) = 0;

  // Processes pending user input without waiting. Returns true when a stop
  // request (the stop button pressed, or one of the abort keys A, a, Enter, Esc,
  // Alt+A) was among it; that request is consumed, later input stays pending.
  // Everything else is delivered normally, so the window stays alive.
  virtual bool TakeStopRequest() = 0;

  // One BEL character (code 7), written to the standard output by the desktop program.
  virtual void Bell() = 0;
};

}  // namespace zurn
