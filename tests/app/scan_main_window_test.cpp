// The main window without a scan: its states, commands, keys, close refusal,
// the stop request poll and the large-font layout.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QClipboard>
#include <QMenu>

#include "app/folder_opener.h"
#include "app/path_panel.h"
#include "app/result_list.h"
#include "app/scan_main_window.h"
#include "app/stats_panel.h"
#include "app/target_browser.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

// Records message boxes and the help menu's services instead of showing them.
class RecordingWindow : public TScanWindow {
 public:
  using TScanWindow::TScanWindow;
  // The message is recorded instead of shown, so tests can count boxes and check caption, text and
  // icon without a modal dialog.
  void ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon) override {
    messages.push_back({std::string(caption), std::string(text), icon});
  }
  struct Message {
    std::string caption, text;
    MessageIcon icon;
  };
  std::vector<Message> messages;
  // These counters are raised by the RunAboutBox and OpenHelp overrides below. The command tests
  // reset them before every case.
  int aboutBoxes = 0;
  int helpOpened = 0;

 protected:
  void RunAboutBox() override { ++aboutBoxes; }
  void OpenHelp() override { ++helpOpened; }
};

class ScanMainWindowTest : public testing::Test {
 protected:
  // The target path starts as "C:\" plus kTargetSuffix, and the path buffer starts as "C:\". The
  // start-scan test checks that a refused target keeps an earlier value.
  ScanMainWindowTest() {
    runState.pathBuffer = "C:\\";
    startup.targetPath = std::string("C:\\") + kTargetSuffix;
    ScanWindowHooks hooks;
    // The hook captures the browser's enabled state and the path buffer at the moment the scan
    // starts. This lets the tests see what Command did before it called the hook.
    hooks.startScan = [this] {
      ++scansStarted;
      browserEnabledDuringScan = window->targetBrowser()->isEnabled();
      pathBufferAtStart = runState.pathBuffer;
    };
    // The reset hook returns the window to idle itself, so a test that leaves the results sees
    // scanning 0 afterwards.
    hooks.resetAfterScan = [this] {
      ++resets;
      window->ShowIdleState();
    };
    hooks.closing = [this] { ++closings; };
    // The tests read startup and runState after commands and expect the window's changes in them.
    // The window must therefore act on these fixture members.
    window = std::make_unique<RecordingWindow>(
        ScanWindowBindings{options, startup, stats, runState, dos}, hooks);
    window->show();
    // Activating the window and processing events lets the first focus settle on Start before any
    // test checks it.
    QApplication::setActiveWindow(window.get());
    QApplication::processEvents();
  }

  // Finish goes through the scanning state first, as a real run would, before showing the results.
  // The interrupted flag decides between Continue and Restart.
  void Finish(bool interrupted) {
    window->ShowScanningState();
    window->ShowFinishedState(interrupted);
  }

  static void Key(QWidget* target, int key, const QString& text = {},
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // sendEvent delivers the key to the given widget at once and bypasses focus, so its effect is
    // visible on the next line.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &event);
  }

  // Alt combinations that match a button's mnemonic click it through Qt's
  // shortcut map, which delivers the click a moment later.
  static bool WaitFor(const std::function<bool()>& done) {
    // WaitFor polls for up to 2000 ms in 20 ms event-processing slices. It returns a final check
    // of done, so a late success still counts.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }

  QWidget* Focused() const { return window->focusWidget(); }
  // The result is true only if every top-level menu action is enabled. A menu bar with no actions
  // also gives true.
  bool MenusEnabled() const {
    bool all = true;
    for (QAction* action : window->menuBar()->actions()) all = all && action->isEnabled();
    return all;
  }

  ScanOptions options;
  StartupValues startup;
  ScanStatistics stats;
  ScanRunState runState;
  test::TempDir root;
  // Drive C maps to the temporary directory and is the current drive.
  DosServices dos{{{'C', root.path()}}, 'C'};
  std::unique_ptr<RecordingWindow> window;
  int scansStarted = 0;
  int resets = 0;
  int closings = 0;
  // This starts as true, so a scan that never reaches the hook fails the check that the browser
  // was disabled.
  bool browserEnabledDuringScan = true;
  std::string pathBufferAtStart;
};

TEST_F(ScanMainWindowTest, StartsIdleWithTitleMenuAndStartFocused) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Quornell Pelidrax ZURN for Windows, v2.69"));
  EXPECT_EQ(window->scanning, 0);
  EXPECT_EQ(window->resultsShown, 0);
  EXPECT_EQ(window->closeAllowed, 1);
  EXPECT_TRUE(window->startButton()->isVisible());
  EXPECT_TRUE(window->exitButton()->isVisible());
  EXPECT_FALSE(window->stopButton()->isVisible());
  EXPECT_EQ(Focused(), window->startButton());
  EXPECT_EQ(window->pathPanel()->active, 0);
  EXPECT_EQ(window->pathPanel()->DisplayLine().substr(0, 4), "C:\\ ");

  QStringList menus;
  for (QAction* action : window->menuBar()->actions()) menus << action->text();
  EXPECT_EQ(menus, (QStringList{"Sca&n", "&Tools", "&Help"}));
  std::vector<int> ids;
  for (QAction* menu : window->menuBar()->actions()) {
    for (QAction* item : menu->menu()->actions()) {
      if (!item->isSeparator()) ids.push_back(item->data().toInt());
    }
  }
  // Item ids are collected across all menus in menu order, with separators skipped.
  EXPECT_EQ(ids, (std::vector<int>{101, 103, 122, 102, 121, 123}));
}

TEST_F(ScanMainWindowTest, StatesSwitchFlagsButtonsMenusAndPanels) {
  window->AppendResultLine("     Scanning. Please wait...");
  window->ShowScanningState();
  EXPECT_EQ(window->scanning, 1);
  EXPECT_FALSE(MenusEnabled());
  EXPECT_FALSE(window->startButton()->isVisible());
  EXPECT_FALSE(window->exitButton()->isVisible());
  EXPECT_TRUE(window->stopButton()->isVisible());
  EXPECT_EQ(Focused(), window->stopButton());
  EXPECT_EQ(window->statsPanel()->active, 1);
  EXPECT_EQ(window->pathPanel()->active, 1);

  window->stopButton()->hide();
  window->ShowFinishedState(false);
  EXPECT_EQ(window->resultsShown, 1);
  EXPECT_TRUE(window->continueButton()->isVisible());
  EXPECT_FALSE(window->restartButton()->isVisible());
  EXPECT_FALSE(MenusEnabled());
  // Finishing moves the focus to the result list, not to the Continue button.
  EXPECT_EQ(Focused(), window->resultList());

  window->ShowIdleState();
  EXPECT_EQ(window->scanning, 0);
  EXPECT_EQ(window->resultsShown, 0);
  EXPECT_TRUE(MenusEnabled());
  // Going idle empties the result list.
  EXPECT_EQ(window->ResultLineCount(), 0);
  EXPECT_FALSE(window->continueButton()->isVisible());
  EXPECT_TRUE(window->startButton()->isVisible());
  EXPECT_EQ(window->statsPanel()->active, 0);
  EXPECT_EQ(Focused(), window->startButton());

  // An interrupted run shows Restart in place of Continue.
  Finish(true);
  EXPECT_TRUE(window->restartButton()->isVisible());
  EXPECT_FALSE(window->continueButton()->isVisible());
}

// Each row gives a state, a command id, and the hook and message counts expected afterwards. 101
// starts a scan only when idle. 123 opens About only when idle. 121 opens help while scanning or
// finished. 800 resets only when finished. 999 gives "Feature not implemented" only when idle. 600
// and 700 do nothing.
TEST_F(ScanMainWindowTest, CommandsActOnlyInTheirStates) {
  enum class State { Idle, Scanning, Finished };
  struct Case {
    State state;
    int id;
    int scans, resets, abouts, helps, messages;
  } cases[] = {
      {State::Idle, 101, 1, 0, 0, 0, 0},     {State::Scanning, 101, 0, 0, 0, 0, 0},
      {State::Finished, 101, 0, 0, 0, 0, 0}, {State::Idle, 123, 0, 0, 1, 0, 0},
      {State::Scanning, 123, 0, 0, 0, 0, 0}, {State::Scanning, 121, 0, 0, 0, 1, 0},
      {State::Finished, 121, 0, 0, 0, 1, 0}, {State::Idle, 800, 0, 0, 0, 0, 0},
      {State::Scanning, 800, 0, 0, 0, 0, 0}, {State::Finished, 800, 0, 1, 0, 0, 0},
      {State::Idle, 600, 0, 0, 0, 0, 0},     {State::Idle, 999, 0, 0, 0, 0, 1},
      {State::Scanning, 700, 0, 0, 0, 0, 0}, {State::Finished, 999, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Every case starts from idle, and the counters are zeroed after the state is set up, so only
    // the command itself is counted.
    window->ShowIdleState();
    if (c.state == State::Scanning) window->ShowScanningState();
    if (c.state == State::Finished) Finish(false);
    scansStarted = resets = window->aboutBoxes = window->helpOpened = 0;
    window->messages.clear();
    window->Command(c.id);
    SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(c.state) << " id " << c.id);
    EXPECT_EQ(scansStarted, c.scans);
    EXPECT_EQ(resets, c.resets);
    EXPECT_EQ(window->aboutBoxes, c.abouts);
    EXPECT_EQ(window->helpOpened, c.helps);
    ASSERT_EQ(static_cast<int>(window->messages.size()), c.messages);
    if (c.messages) {
      EXPECT_EQ(window->messages[0].caption, "Quornell ZURN");
      EXPECT_EQ(window->messages[0].text, "Feature not implemented");
      EXPECT_EQ(window->messages[0].icon, MessageIcon::None);
    }
  }
}

TEST_F(ScanMainWindowTest, StartScanTakesTheTargetBoxAndDisablesTheBrowser) {
  window->targetPathBox()->setText(QStringLiteral("D:\\DOCS"));
  // Command copies the box text into the path buffer, and the text plus kTargetSuffix into the
  // target path, before calling the start hook.
  window->Command(kCmdStartScan);
  EXPECT_EQ(scansStarted, 1);
  EXPECT_FALSE(browserEnabledDuringScan);
  EXPECT_EQ(startup.targetPath, std::string("D:\\DOCS") + kTargetSuffix);
  EXPECT_EQ(pathBufferAtStart, "D:\\DOCS");

  // Dots at characters 4 to 6: an unchecked path, the previous target is used.
  window->targetPathBox()->setText(QStringLiteral("C:\\...\\OTHER"));
  // Dots at characters 4 to 6 mark an abbreviated path. Neither the target nor the path buffer
  // takes it, and the earlier "D:\DOCS" stays.
  window->Command(kCmdStartScan);
  EXPECT_EQ(startup.targetPath, std::string("D:\\DOCS") + kTargetSuffix);
  EXPECT_EQ(pathBufferAtStart, "D:\\DOCS");

  // Leaving the results gives the browser back.
  Finish(false);
  // Leaving the results re-enables the browser that starting a scan disabled.
  window->Command(kCmdLeaveResults);
  EXPECT_TRUE(window->targetBrowser()->isEnabled());
}

// With closeAllowed at 0, close() returns false, the window stays up, and the closing hook does
// not run. At 1, the same call closes the window and runs the hook once.
TEST_F(ScanMainWindowTest, CloseIsRefusedWhileThePollDispatches) {
  window->closeAllowed = 0;
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(closings, 0);
  window->closeAllowed = 1;
  EXPECT_TRUE(window->close());
  EXPECT_EQ(closings, 1);
}

// Plain x and Alt+A do nothing. s, Return and Alt+S each start a scan, three in all. A capital E
// closes the window.
TEST_F(ScanMainWindowTest, MainWindowKeys) {
  window->setFocus();
  Key(window.get(), Qt::Key_X, QStringLiteral("x"));
  Key(window.get(), Qt::Key_A, QStringLiteral("a"), Qt::AltModifier);
  EXPECT_EQ(scansStarted, 0);
  EXPECT_TRUE(window->isVisible());
  Key(window.get(), Qt::Key_S, QStringLiteral("s"));
  Key(window.get(), Qt::Key_Return, QStringLiteral("\r"));
  Key(window.get(), Qt::Key_S, QStringLiteral("s"), Qt::AltModifier);
  // Alt+S acts through its mnemonic, which clicks a moment later, so the count is awaited rather
  // than checked at once.
  EXPECT_TRUE(WaitFor([&] { return scansStarted == 3; })) << scansStarted;
  Key(window.get(), Qt::Key_E, QStringLiteral("E"));
  EXPECT_EQ(closings, 1);
  EXPECT_FALSE(window->isVisible());
}

// Tab on Start sets tabToExit and focuses Exit. Tab on Exit clears it and moves on to the target
// box.
TEST_F(ScanMainWindowTest, TabCyclesStartExitTargetBoxAndEnterFollowsIt) {
  QPushButton* start = window->startButton();
  Key(start, Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(window->tabToExit, 1);
  EXPECT_EQ(Focused(), window->exitButton());
  Key(window->exitButton(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(window->tabToExit, 0);
  EXPECT_EQ(Focused(), window->targetPathBox());

  // Return on Start starts a scan. A letter sent to Start is passed to the window, whose s starts
  // a second one.
  Key(start, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(scansStarted, 1);
  Key(start, Qt::Key_S, QStringLiteral("S"));  // other characters go to the window
  EXPECT_EQ(scansStarted, 2);

  // With tabToExit cleared, Tab from Start reaches Exit again, and Return there closes the window
  // without starting a scan.
  window->tabToExit = 0;
  Key(start, Qt::Key_Tab, QStringLiteral("\t"));
  Key(window->exitButton(), Qt::Key_Return, QStringLiteral("\r"));  // Enter on Exit exits
  EXPECT_EQ(scansStarted, 2);
  EXPECT_EQ(closings, 1);
}

// In the result list, s and x do nothing, Tab moves to Continue, and c leaves the results through
// the reset hook.
TEST_F(ScanMainWindowTest, ResultListKeysLeaveTheResultsOnly) {
  Finish(false);
  TResultList* list = window->resultList();
  Key(list, Qt::Key_S, QStringLiteral("s"));
  Key(list, Qt::Key_X, QStringLiteral("x"));
  EXPECT_EQ(scansStarted, 0);
  EXPECT_EQ(resets, 0);
  Key(list, Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(Focused(), window->continueButton());
  Key(list, Qt::Key_C, QStringLiteral("c"));
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(window->scanning, 0);

  // Return and Escape each leave the results, so resets reaches 3. Alt+C on an interrupted run
  // makes it 4.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    Finish(false);
    Key(window->resultList(), key, key == Qt::Key_Return ? QStringLiteral("\r") : QStringLiteral("\x1b"));
  }
  Finish(true);
  Key(window->resultList(), Qt::Key_C, QStringLiteral("c"), Qt::AltModifier);
  EXPECT_TRUE(WaitFor([&] { return resets == 4; })) << resets;
  EXPECT_TRUE(window->isVisible());  // Esc in the list is not Exit

  // After an interrupted run, Tab from the list lands on Restart instead of Continue.
  Finish(true);
  window->abortRequested = 1;
  Key(window->resultList(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(Focused(), window->restartButton());
}

// On Continue, s and Escape do nothing, Tab returns to the list, and Return leaves the results.
TEST_F(ScanMainWindowTest, ResumeButtonKeys) {
  Finish(false);
  QPushButton* resume = window->continueButton();
  Key(resume, Qt::Key_S, QStringLiteral("s"));
  Key(resume, Qt::Key_Escape, QStringLiteral("\x1b"));
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(scansStarted, 0);
  Key(resume, Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(Focused(), window->resultList());
  Key(resume, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(resets, 1);
}

// Stop and Restart share Start's rectangle in both layouts. Large fonts widen Start from 93 to 111
// and shift it left. They raise every button from y 398 to 392, and Exit keeps its x.
TEST_F(ScanMainWindowTest, LargeFontsMoveTheButtons) {
  struct Case {
    bool large;
    QRect start, exit;
  } cases[] = {
      {false, QRect(145, 398, 93, 30), QRect(319, 398, 55, 30)},
      {true, QRect(136, 392, 111, 30), QRect(319, 392, 55, 30)},
  };
  for (const Case& c : cases) {
    window->SetLargeFonts(c.large);
    EXPECT_EQ(startup.largeFonts, c.large ? 1 : 0);
    EXPECT_EQ(window->startButton()->geometry(), c.start);
    EXPECT_EQ(window->stopButton()->geometry(), c.start);
    EXPECT_EQ(window->restartButton()->geometry(), c.start);
    EXPECT_EQ(window->exitButton()->geometry(), c.exit);
    EXPECT_EQ(window->statsPanel()->largeFonts, c.large);
  }
}

// A widget that records the keys it gets.
class KeyRecorder : public QWidget {
 public:
  std::vector<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// postEvent queues the key and takes ownership of it, so it waits in the queue until a poll or
// event processing dispatches it. This is what TakeStopRequest examines.
void PostKey(QWidget* target, int key, const QString& text,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
}

TEST_F(ScanMainWindowTest, StopRequestIsTakenAndLaterInputWaits) {
  KeyRecorder recorder;
  recorder.show();
  QApplication::processEvents();

  PostKey(&recorder, Qt::Key_X, QStringLiteral("x"));
  // A key that is not a stop request is dispatched to its widget during the poll, and the poll
  // reports no stop.
  EXPECT_FALSE(window->TakeStopRequest());
  EXPECT_EQ(recorder.keys, (std::vector<int>{Qt::Key_X}));  // delivered normally

  // Plain, shifted and Alt letters, Return and Escape each count as a stop request and are
  // consumed. None of them reaches the widget.
  for (auto [key, text, modifiers] :
       {std::tuple{Qt::Key_A, QStringLiteral("a"), Qt::NoModifier},
        std::tuple{Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier},
        std::tuple{Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier},
        std::tuple{Qt::Key_Escape, QStringLiteral("\x1b"), Qt::NoModifier},
        std::tuple{Qt::Key_A, QStringLiteral("a"), Qt::AltModifier}}) {
    PostKey(&recorder, key, text, modifiers);
    EXPECT_TRUE(window->TakeStopRequest()) << key;
  }
  EXPECT_EQ(recorder.keys.size(), 1u);  // none of the abort keys reached it

  // Input behind the stop request stays for the next poll.
  PostKey(&recorder, Qt::Key_A, QStringLiteral("a"));
  PostKey(&recorder, Qt::Key_B, QStringLiteral("b"));
  // The poll consumes a as the stop request and leaves b queued. The next poll then reports no
  // stop and delivers b.
  EXPECT_TRUE(window->TakeStopRequest());
  EXPECT_EQ(recorder.keys.size(), 1u);
  EXPECT_FALSE(window->TakeStopRequest());
  EXPECT_EQ(recorder.keys, (std::vector<int>{Qt::Key_X, Qt::Key_B}));

  // The stop button's mouse press, not the one of another widget.
  window->ShowScanningState();
  // The press is posted at (5, 5) inside the target, with the matching global position.
  auto press = [](QWidget* target) {
    const QPointF at(5, 5);
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, target->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  };
  // A press on the result list is no stop request. Only a press on the stop button is.
  press(window->resultList());
  EXPECT_FALSE(window->TakeStopRequest());
  press(window->stopButton());
  EXPECT_TRUE(window->TakeStopRequest());
  EXPECT_TRUE(window->messages.empty());  // the stop button's click never came through
}

TEST_F(ScanMainWindowTest, SpaceOnTheStopButtonStopsAndABoxInThePollTakesItsOwnKeys) {
  window->ShowScanningState();
  ASSERT_EQ(Focused(), window->stopButton());
  PostKey(window->stopButton(), Qt::Key_Space, QStringLiteral(" "));
  // Space on the focused stop button counts as a stop request just like a mouse press.
  EXPECT_TRUE(window->TakeStopRequest());
  // A press that reaches the button between two polls (its click) waits for the next poll.
  window->Command(kCmdStopScan);
  EXPECT_TRUE(window->messages.empty());
  // The stop left by the command is taken once, and the poll after it finds none.
  EXPECT_TRUE(window->TakeStopRequest());
  EXPECT_FALSE(window->TakeStopRequest());

  // A message box that opens while the poll dispatches answers Enter itself.
  bool timedOut = false;
  int boxResult = -1;
  // The zero timer fires inside the poll's dispatch and opens a modal box there. A second zero
  // timer posts Return to the box. The 3000 ms timer closes it with Cancel and sets timedOut, so
  // the test cannot hang if the box never gets the key.
  QTimer::singleShot(0, [&] {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quornell ZURN"), QStringLiteral("text"),
                    QMessageBox::Ok);
    QTimer::singleShot(0, &box, [&box] {
      QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                                                      QStringLiteral("\r")));
    });
    QTimer::singleShot(3000, &box, [&] {
      timedOut = true;
      box.done(QMessageBox::Cancel);
    });
    boxResult = box.exec();
  });
  EXPECT_FALSE(window->TakeStopRequest());  // Enter belonged to the box
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(boxResult, QMessageBox::Ok);
}

// Each line appended during a scan must end up with the newest line visible in the list's
// viewport.
TEST_F(ScanMainWindowTest, TheNewestResultLineStaysInView) {
  QListWidget* list = window->resultList();
  auto lastInView = [list] {
    return list->count() > 0 &&
           list->viewport()->rect().contains(list->visualItemRect(list->item(list->count() - 1)));
  };
  window->ShowScanningState();
  window->AppendResultLine("     Scanning. Please wait...");
  for (int i = 0; i < 30; ++i) window->AppendResultLine(" C:\\DOC" + std::to_string(i) + ".DOC\t - Not infected.");
  EXPECT_EQ(window->ResultLineCount(), 31);  // counted at once, shown with the next update
  // Lines reach the widget only with a deferred display update, so the count is awaited.
  EXPECT_TRUE(WaitFor([&] { return list->count() == 31; }));
  EXPECT_TRUE(lastInView());

  // The closing lines, as the run writes them before its closing message.
  window->DeleteFirstResultLine();
  // The 31 lines are the 30 file lines plus the summary, after the "Scanning. Please wait..." line
  // is deleted.
  window->AppendResultLine("     No viruses found in checked files.");
  window->RepaintResultList();
  window->SelectResultLine(window->ResultLineCount() - 1);
  window->ShowFinishedState(false);
  EXPECT_EQ(list->count(), 31);
  EXPECT_EQ(list->item(30)->text(), QStringLiteral("     No viruses found in checked files."));
  EXPECT_TRUE(lastInView());
}

// Each line about a file knows its host path, also when it was attached while
// the line was still waiting for the next display update: the tool tip shows
// it whole, a double click and the context menu open its folder with xdg-open
// (the folder as one argument, exactly its bytes), the menu copies it.
TEST_F(ScanMainWindowTest, ResultLinesLeadToTheirFileAndItsFolder) {
  TResultList* list = window->resultList();
  std::vector<std::vector<std::string>> launched;
  // The launcher is replaced so the argument vectors are recorded and every start reports success.
  list->launcher = [&launched](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  };
  // The path holds a byte that is not UTF-8, quotes, "$(x)" and spaces. It must reach the launcher
  // as one unchanged argument.
  const std::string odd = "/home/anna/caf\xE9 'quoted' $(x)/sub dir/v.doc";
  window->ShowScanningState();
  window->AppendResultLine("     Scanning. Please wait...");
  window->AppendResultLine(" C:\\HOME\\ANNA\\A.DOC\t - Not infected.");
  window->AttachHostPath(1, "/home/anna/a.doc");
  window->FlushDisplay();
  window->AppendResultLine(" C:\\HOME\\ANNA\\V.DOC\t - virus found !");
  window->AppendResultLine("\t\"Test.Word6.A\"      - Removed.");
  window->AttachHostPath(2, odd);
  window->FlushDisplay();
  ASSERT_EQ(list->count(), 4);
  EXPECT_EQ(list->HostPath(0), "");
  EXPECT_EQ(list->HostPath(1), "/home/anna/a.doc");
  EXPECT_EQ(list->HostPath(2), odd);
  EXPECT_EQ(list->HostPath(3), odd);
  // The tool tip drops the leading spaces and turns the tab into a space. It then adds the host
  // path on a second line, and a line without a path gets no second line.
  EXPECT_EQ(list->ToolTip(1), QStringLiteral("C:\\HOME\\ANNA\\A.DOC  - Not infected.\n/home/anna/a.doc"));
  EXPECT_TRUE(list->ToolTip(2).endsWith(QStringLiteral("\n/home/anna/caf\\xE9 'quoted' $(x)/sub dir/v.doc")));
  EXPECT_EQ(list->ToolTip(0), QStringLiteral("Scanning. Please wait..."));

  // A name that is not UTF-8 keeps its bytes readable; a tab stays a column stop.
  window->AppendResultLine(" CAF\xE9\x01.DOC\t - Not infected.");
  window->FlushDisplay();
  // The bytes E9 and 01 are shown as the escape text \xE9 and \x01, and the tab is kept for the
  // column stop.
  EXPECT_EQ(list->item(4)->text(), QStringLiteral(" CAF\\xE9\\x01.DOC\t - Not infected."));
  // The test line is removed, so the next appended line takes index 4.
  delete list->takeItem(4);

  // Attached after the display update: the lines already in the list get it.
  window->AppendResultLine(" C:\\B.DOC\t - Not infected.");
  window->FlushDisplay();
  window->AttachHostPath(1, "/b.doc");
  EXPECT_EQ(list->HostPath(4), "/b.doc");

  // A double click opens the line's containing folder: xdg-open with the folder as a single
  // argument.
  emit list->itemDoubleClicked(list->item(2));
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "/home/anna/caf\xE9 'quoted' $(x)/sub dir"}));
  emit list->itemDoubleClicked(list->item(0));
  EXPECT_EQ(launched.size(), 1u);  // a line about no file opens nothing

  std::unique_ptr<QMenu> menu(list->MakeContextMenu(4));
  // Turning off WA_DeleteOnClose leaves the unique_ptr as the only owner that deletes the menu.
  menu->setAttribute(Qt::WA_DeleteOnClose, false);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("&Open containing folder"));
  actions[0]->trigger();
  ASSERT_EQ(launched.size(), 2u);
  // The folder of "/b.doc" is the root "/".
  EXPECT_EQ(launched[1], (std::vector<std::string>{"xdg-open", "/"}));
  actions[1]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/b.doc"));
  // For a line with no host path, the menu still has both entries but disables them.
  std::unique_ptr<QMenu> none(list->MakeContextMenu(0));
  none->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_FALSE(none->actions()[0]->isEnabled());
  EXPECT_FALSE(none->actions()[1]->isEnabled());

  // Without xdg-open the user is told, not left waiting.
  list->launcher = [](const std::vector<std::string>&) { return false; };
  // A launcher that reports failure makes the list show a message naming xdg-open.
  list->OpenFolderOf(1);
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_NE(window->messages[0].text.find("xdg-open"), std::string::npos);

  // The next scan starts with a clean list: no path from the last one remains.
  window->ShowIdleState();
  // Going idle clears the host paths along with the lines, so the new first line has none.
  window->AppendResultLine("     Scanning. Please wait...");
  window->FlushDisplay();
  EXPECT_EQ(list->HostPath(0), "");
}

TEST(FolderOpener, TheFolderOfAHostPath) {
  // A name with no slash has "." as its folder, and a file in the root has "/".
  EXPECT_EQ(ContainingFolder("/a/b/c.doc"), "/a/b");
  EXPECT_EQ(ContainingFolder("/c.doc"), "/");
  EXPECT_EQ(ContainingFolder("c.doc"), ".");
  // A real start: a program that exists runs, one that does not is refused.
  EXPECT_TRUE(LaunchDetached({"true"}));
  EXPECT_FALSE(LaunchDetached({"/nonexistent/zurn-no-such-program"}));
  EXPECT_FALSE(LaunchDetached({}));
}

TEST_F(ScanMainWindowTest, TheFocusedButtonIsFramedAndOnlyTheOneEnterPressesLooksDefault) {
  // The default button follows the focus between Start and Exit. Once focus moves on to the path
  // box, Start is the default again, and its image differs from the focused one because the focus
  // frame is gone.
  EXPECT_TRUE(window->startButton()->isDefault());
  EXPECT_FALSE(window->exitButton()->isDefault());
  const QImage startFocused = window->startButton()->grab().toImage();
  window->MainButtonTab();
  ASSERT_EQ(Focused(), window->exitButton());
  EXPECT_TRUE(window->exitButton()->isDefault());
  EXPECT_FALSE(window->startButton()->isDefault());
  window->MainButtonTab();  // on to the path box: Start is the default again, nothing focused
  EXPECT_TRUE(window->startButton()->isDefault());
  EXPECT_FALSE(window->exitButton()->isDefault());
  EXPECT_NE(window->startButton()->grab().toImage(), startFocused);

  // The stop button is always the default one: only the frame tells the focus.
  window->ShowScanningState();
  // While scanning, the stop button stays the default, so its grabbed image changes only through
  // the focus frame.
  const QImage stopFocused = window->stopButton()->grab().toImage();
  window->resultList()->setFocus();
  EXPECT_NE(window->stopButton()->grab().toImage(), stopFocused);
}

TEST_F(ScanMainWindowTest, TheWindowIsTheMenuAndTheClientAreaWithEvenMargins) {
  // The window is exactly the menu bar stacked on the client area.
  EXPECT_EQ(window->height(), window->menuBar()->height() + window->clientArea()->height());
  const int width = window->clientArea()->width();
  for (QWidget* panel : {static_cast<QWidget*>(window->targetBrowser()),
                         static_cast<QWidget*>(window->pathPanel())}) {
    // Each panel's right margin, width - 1 - right, equals its left margin, so the panel is
    // centred.
    EXPECT_EQ(width - 1 - panel->geometry().right(), panel->geometry().left()) << panel->metaObject()->className();
  }
  const QRect exit = window->exitButton()->geometry();
  // Exit's right margin matches the result list's left edge, and at least 6 pixels stay free below
  // Exit.
  EXPECT_EQ(width - 1 - exit.right(), window->resultList()->geometry().left());
  EXPECT_GE(window->clientArea()->height() - 1 - exit.bottom(), 6);
}

}  // namespace
}  // namespace zurn
