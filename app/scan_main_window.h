#pragma once
// TScanWindow: the main window of wzurn. Menu, banner, target box, the path and
// counters panels, the result list and the five buttons; routes the commands
// and keys, and is the scan control's window (ScanWindow).

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_layout.h"
#include "scan/scan_options.h"
#include "scan/scan_run_state.h"
#include "scan/scan_statistics.h"
#include "scan/scan_window.h"
#include "platform/dos_services.h"

class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace zurn {

class TMainButton;
class TPathPanel;
class TProgressPopup;
class TResultList;
class TResumeButton;
class TStatsPanel;
class TTargetBrowser;
class HelpWindow;

// Command ids of the menu, the buttons and the result list.
enum CommandId : int {
  kCmdStartScan = 101,
  kCmdOptions = 102,
  kCmdExit = 103,
  kCmdHelp = 121,
  kCmdVirusList = 122,
  kCmdAbout = 123,
  kCmdResultList = 600,
  kCmdStopScan = 700,
  kCmdLeaveResults = 800,
};

// The session data the window shows and fills.
struct ScanWindowBindings {
  ScanOptions& options;
  StartupValues& startup;
  ScanStatistics& stats;
  ScanRunState& runState;
  const DosServices& dos;  // the drives the target browser shows
};

// What the program entry plugs in: the scan control and the other dialogs.
struct ScanWindowHooks {
  std::function<void()> startScan;       // RunScan; returns when the run has ended
  std::function<void()> resetAfterScan;  // ResetAfterScan; unset: the window goes idle itself
  std::function<void()> openOptions;     // the options dialog, modal
  std::function<void()> openVirusList;   // the virus list dialog, modal
  std::function<void()> closing;         // the window is closing (the report is closed)
};

inline constexpr const char* kMainWindowTitle = "Quornell Pelidrax ZURN for Windows, v2.69";
inline constexpr int kWindowWidth = 384;   // the window's width attribute, frame included
inline constexpr int kWindowHeight = 476;
// During a scan the list, the panels and the counters are brought up to date
// at most this often, not for every file.
inline constexpr int kDisplayIntervalMs = 50;

class TScanWindow : public QWidget, public ScanWindow {
  Q_OBJECT
 public:
  TScanWindow(ScanWindowBindings bindings, ScanWindowHooks hooks, QWidget* parent = nullptr);
  ~TScanWindow() override;

  // Runs a command as the menu, the buttons and the keys send it.
  void Command(int id);
  // Characters and Alt combinations as the window handles them; the main
  // buttons pass theirs on to these.
  void HandleCharacter(QChar c);
  bool HandleAltKey(const QKeyEvent& event);  // false: not the window's, platform default
  // Tab on a main button: Start -> Exit -> target box.
  void MainButtonTab();
  // Focus to the window and command 800, from the result list and the resume buttons.
  void LeaveResults();

  // Large-font layout of the buttons and the counters panel.
  void SetLargeFonts(bool large);
  // The size the window is drawn at, chosen from its font at construction.
  const MainWindowLayout& layout() const { return layout_; }
  // The default look follows the main button that Enter presses.
  void ShowDefaultButton(QPushButton* button);
  // Brings the panels and the list up to date now (pending changes only).
  void FlushDisplay();
  // Places the panels, lists and buttons for a client area of this size.
  void PlaceClientArea(QSize client);
  // The file (host path) the last `count` result lines are about: their tool
  // tip, context menu and double click use it.
  void AttachHostPath(int count, const std::string& hostPath);

  uint8_t tabToExit = 0;

  QPushButton* startButton() const;
  QPushButton* exitButton() const;
  QPushButton* stopButton() const { return stopButton_; }
  QPushButton* continueButton() const;
  QPushButton* restartButton() const;
  TResultList* resultList() const { return resultList_; }
  TPathPanel* pathPanel() const { return pathPanel_; }
  TStatsPanel* statsPanel() const { return statsPanel_; }
  QMenuBar* menuBar() const { return menuBar_; }
  TTargetBrowser* targetBrowser() const { return targetBrowser_; }
  QLineEdit* targetPathBox() const;
  QWidget* clientArea() const { return clientArea_; }
  TProgressPopup* progressPopup() const { return progressPopup_.get(); }

  // ScanWindow
  void ShowScanningState() override;
  void ShowFinishedState(bool interrupted) override;
  void ShowIdleState() override;
  void HideStopButton() override;
  void RepaintScanArea() override;
  void RepaintPathPanel() override;
  void RepaintStatsPanel() override;
  void AppendResultLine(const std::string& line) override;
  void DeleteFirstResultLine() override;
  int ResultLineCount() const override;
  void SelectResultLine(int index) override;
  void RepaintResultList() override;
  int MeasureTextWidth(const std::string& text) const override;
  void ShowProgressPopup() override;
  void RepaintProgressPopup() override;
  DialogAnswer RunVirusFoundDialog() override;
  DialogAnswer RunRemoveVirusDialog() override;
  DialogAnswer RunDeleteFileDialog() override;
  void ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon) override;
  bool AskOkCancel(std::string_view caption, std::string_view text) override;
  bool TakeStopRequest() override;
  void Bell() override;
  void RingAlarm() override;

  // Draws the grey background, the caption and the banner of the client area.
  void PaintClientArea(QPainter& painter);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Modal services of the Help menu; tests replace them so nothing blocks.
  virtual void RunAboutBox();
  virtual void OpenHelp();

 private:
  void BuildMenu();
  void BuildClientArea();
  void LayoutButtons();
  void SetMenusEnabled(bool enabled);
  void SetPanelsActive(bool active);
  void StartScan();
  void Exit();
  void FocusStart();
  void RecordAnswer(DialogAnswer answer);
  void ApplyLayout();
  void FlushIfDue();

  ScanWindowBindings bindings_;
  ScanWindowHooks hooks_;

  QMenuBar* menuBar_ = nullptr;
  QMenu* menus_[3] = {};
  QWidget* clientArea_ = nullptr;
  TTargetBrowser* targetBrowser_ = nullptr;
  TPathPanel* pathPanel_ = nullptr;
  TStatsPanel* statsPanel_ = nullptr;
  TResultList* resultList_ = nullptr;
  TMainButton* startButton_ = nullptr;
  TMainButton* exitButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  TResumeButton* continueButton_ = nullptr;
  TResumeButton* restartButton_ = nullptr;
  std::unique_ptr<TProgressPopup> progressPopup_;
  QPointer<HelpWindow> helpWindow_;
  MainWindowLayout layout_;
  bool stopPressed_ = false;  // the stop button was pressed outside a poll
  // Coalesced display updates.
  bool pathDirty_ = false;
  bool statsDirty_ = false;
  bool listDirty_ = false;
  QStringList pendingLines_;  // appended, not yet in the list
  std::vector<std::string> pendingHostPaths_;  // one for each pending line ("" when none)
  QElapsedTimer sinceFlush_;
  QTimer* flushTimer_ = nullptr;
};

}  // namespace zurn
