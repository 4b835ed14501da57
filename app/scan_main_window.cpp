#include "app/scan_main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/about_box.h"
#include "app/app_resources.h"
#include "app/help_window.h"
#include "app/key_character.h"
#include "app/path_panel.h"
#include "app/progress_popup.h"
#include "app/result_list.h"
#include "app/shown_name.h"
#include "app/stats_panel.h"
#include "app/target_browser.h"
#include "app/stop_request_filter.h"
#include "app/virus_found_dialogs.h"
#include "app/window_buttons.h"
#include "app/window_colours.h"

namespace zurn {
namespace {

// Qt cannot size a window by its frame: these approximate the frame of a
// captioned window for placing it on the screen.
constexpr int kFrameBorder = 4;
constexpr int kCaptionHeight = 19;

constexpr int kButtonHeight = 30;
constexpr int kAlarmBells = 4;
constexpr int kAlarmPauseMs = 100;
constexpr size_t kSuffixLength = 13;
constexpr int kScanCaptionTop = 242;  // above the baseline of "Now Scanning File:" at 258

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The client area below the menu bar: grey, the caption and the banner.
class ClientArea : public QWidget {
 public:
  ClientArea(TScanWindow& window, QWidget* parent) : QWidget(parent), window_(window) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    window_.PaintClientArea(painter);
  }
  void resizeEvent(QResizeEvent* event) override { window_.PlaceClientArea(event->size()); }

 private:
  TScanWindow& window_;
};

}  // namespace

TScanWindow::TScanWindow(ScanWindowBindings bindings, ScanWindowHooks hooks, QWidget* parent)
    : QWidget(parent), bindings_(bindings), hooks_(std::move(hooks)) {
  InitialiseAppResources();
  setWindowTitle(QString::fromLatin1(kMainWindowTitle));
  setWindowIcon(QIcon(QStringLiteral(":/ZURN_ICON.png")));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setFocusPolicy(Qt::ClickFocus);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildMenu();
  layout->setMenuBar(menuBar_);
  clientArea_ = new ClientArea(*this, this);
  layout->addWidget(clientArea_);
  BuildClientArea();

  // A style sheet sets the font when the window is polished.
  ensurePolished();
  layout_ = ChooseMainWindowLayout(font());
  ApplyLayout();
  // The layout's own size where the screen has room for it, else as much as
  // there is: the compact form, down to its smallest size. The user may make
  // it larger; the result list and the panels take the room.
  QSize client = FullClientSize(layout_);
  const int menuHeight = menuBar_->sizeHint().height();
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect available = screen->availableGeometry();
    const QSize room(available.width() - 2 * kFrameBorder,
                     available.height() - 2 * kFrameBorder - kCaptionHeight - menuHeight);
    client = client.boundedTo(room).expandedTo(MinimumClientSize(layout_));
  }
  resize(client.width(), client.height() + menuHeight);
  PlaceClientArea(client);
  if (screen) {
    const QSize frame(width() + 2 * kFrameBorder, height() + 2 * kFrameBorder + kCaptionHeight);
    move(PlaceOnScreen(frame, screen->availableGeometry()));
  }

  flushTimer_ = new QTimer(this);
  flushTimer_->setSingleShot(true);
  flushTimer_->setInterval(kDisplayIntervalMs);
  connect(flushTimer_, &QTimer::timeout, this, [this] { FlushDisplay(); });
  sinceFlush_.start();
  startButton_->setFocus();
}

TScanWindow::~TScanWindow() {
  // The main buttons tell the window when they lose the focus: that happens
  // now, while the window is whole, not while its base class deletes them.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

void TScanWindow::BuildMenu() {
  menuBar_ = new QMenuBar(this);
  auto add = [this](QMenu* menu, const char* text, int id) {
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { Command(id); });
  };
  menus_[0] = menuBar_->addMenu(QStringLiteral("Sca&n"));
  add(menus_[0], "&Start Scan", kCmdStartScan);
  menus_[0]->addSeparator();
  add(menus_[0], "E&xit", kCmdExit);
  menus_[1] = menuBar_->addMenu(QStringLiteral("&Tools"));
  add(menus_[1], "&Virus list", kCmdVirusList);
  add(menus_[1], "&Options", kCmdOptions);
  menus_[2] = menuBar_->addMenu(QStringLiteral("&Help"));
  add(menus_[2], "&Help", kCmdHelp);
  add(menus_[2], "&About ZURN", kCmdAbout);
}

void TScanWindow::BuildClientArea() {
  QWidget* area = clientArea_;
  QPalette grey = area->palette();
  grey.setColor(QPalette::Window, WindowGrey());
  area->setPalette(grey);
  area->setAutoFillBackground(true);

  targetBrowser_ = new TTargetBrowser(
      bindings_.dos, bindings_.runState.startDrive,
      TTargetBrowser::Hooks{[this] { FocusStart(); }, [this](int id) { Command(id); },
                            [this] { resultList_->setFocus(Qt::TabFocusReason); }},
      area);

  pathPanel_ = new TPathPanel(bindings_.runState.pathBuffer, area);
  statsPanel_ = new TStatsPanel(bindings_.stats, area);
  resultList_ = new TResultList(*this, area);

  startButton_ = new TMainButton(QStringLiteral("&Start Scan"), *this, area);
  exitButton_ = new TMainButton(QStringLiteral("&Exit"), *this, area);
  stopButton_ = new FocusFramedButton(QStringLiteral("Stop Sc&an"), area);
  continueButton_ = new TResumeButton(QStringLiteral("&Continue"), *this, area);
  restartButton_ = new TResumeButton(QStringLiteral("Restart S&can"), *this, area);
  stopButton_->setObjectName(QStringLiteral("stopButton"));
  connect(startButton_, &QPushButton::clicked, this, [this] { Command(kCmdStartScan); });
  connect(exitButton_, &QPushButton::clicked, this, [this] { Command(kCmdExit); });
  connect(stopButton_, &QPushButton::clicked, this, [this] { Command(kCmdStopScan); });
  connect(continueButton_, &QPushButton::clicked, this, [this] { Command(kCmdLeaveResults); });
  connect(restartButton_, &QPushButton::clicked, this, [this] { Command(kCmdLeaveResults); });
  // Each of these is the only button of its state, so the one Enter presses;
  // Start and Exit pass the default look between them with the focus.
  for (QPushButton* button : {stopButton_, static_cast<QPushButton*>(continueButton_),
                              static_cast<QPushButton*>(restartButton_)}) {
    button->setDefault(true);
  }
  startButton_->setDefault(true);
  stopButton_->hide();
  continueButton_->hide();
  restartButton_->hide();
  // Start -> Exit -> path box -> folder list -> result list -> Start.
  QWidget::setTabOrder(startButton_, exitButton_);
  QWidget::setTabOrder(exitButton_, targetBrowser_->pathEdit());
  QWidget::setTabOrder(targetBrowser_->pathEdit(), targetBrowser_->dirList());
  QWidget::setTabOrder(targetBrowser_->dirList(), resultList_);
  QWidget::setTabOrder(resultList_, startButton_);
}

// The window may be made larger or, down to the compact form, smaller; the
// menu bar keeps its own height on top.
void TScanWindow::ApplyLayout() {
  statsPanel_->scale = layout_.scale;
  clientArea_->setMinimumSize(MinimumClientSize(layout_));
  PlaceClientArea(clientArea_->size().expandedTo(MinimumClientSize(layout_)));
  SetLargeFonts(layout_.largeFonts);
}

// Every place of the client area, at the layout's scale, for its size: the
// panels take the width, the result list the height.
void TScanWindow::PlaceClientArea(QSize client) {
  FitClientArea(layout_, client);
  const int wide = layout_.extraWidth;
  const int below = layout_.BelowBrowser();
  targetBrowser_->ApplyScale(layout_);
  targetBrowser_->setGeometry(layout_.Scaled(7, 70 + layout_.BannerShift(), 368 + wide, 171 - layout_.browserCut));
  pathPanel_->setGeometry(layout_.Scaled(7, 262 + below, 368 + wide, 21));
  statsPanel_->setGeometry(layout_.Scaled(8, 283 + below, 366 + wide, 21));
  resultList_->setGeometry(layout_.Scaled(8, 305 + below, 366 + wide, 86 + layout_.extraHeight - layout_.listCut));
  LayoutButtons();
  clientArea_->update();
}

void TScanWindow::LayoutButtons() {
  const bool large = bindings_.startup.largeFonts != 0;
  const int x = (large ? (kWindowWidth - 2) / 2 - 55 : (kWindowWidth - 2) / 2 - 46) + layout_.extraWidth / 2;
  const int y = (large ? 392 : 398) + layout_.BelowList();
  const int width = large ? 111 : 93;
  for (QPushButton* button : {static_cast<QPushButton*>(startButton_), stopButton_,
                              static_cast<QPushButton*>(continueButton_),
                              static_cast<QPushButton*>(restartButton_)}) {
    button->setGeometry(layout_.Scaled(x, y, width, kButtonHeight));
  }
  exitButton_->setGeometry(layout_.Scaled(kWindowWidth - 65 + layout_.extraWidth, y, 55, kButtonHeight));
}

void TScanWindow::SetLargeFonts(bool large) {
  layout_.largeFonts = large;
  bindings_.startup.largeFonts = large ? 1 : 0;
  statsPanel_->largeFonts = large;
  statsPanel_->update();
  LayoutButtons();
}

void TScanWindow::ShowDefaultButton(QPushButton* button) {
  startButton_->setDefault(button == startButton_);
  exitButton_->setDefault(button == exitButton_);
}

QPushButton* TScanWindow::startButton() const { return startButton_; }
QPushButton* TScanWindow::exitButton() const { return exitButton_; }
QPushButton* TScanWindow::continueButton() const { return continueButton_; }
QPushButton* TScanWindow::restartButton() const { return restartButton_; }

void TScanWindow::PaintClientArea(QPainter& painter) {
  painter.fillRect(clientArea_->rect(), WindowGrey());
  painter.setPen(scanning ? QColor(Qt::black) : InactiveTextGrey());
  painter.drawText(layout_.Scaled(8), layout_.Scaled(258 + layout_.BelowBrowser()),
                   QStringLiteral("Now Scanning File:"));
  if (layout_.compact) return;  // no room for the banner
  static const QPixmap banner(QStringLiteral(":/qqq.png"));
  painter.drawPixmap(QRect(0, 0, layout_.Scaled(banner.width()), layout_.Scaled(banner.height())), banner);
}

// --- commands ---------------------------------------------------------------

void TScanWindow::Command(int id) {
  const bool idle = scanning == 0 && resultsShown == 0;
  const bool finished = resultsShown == 1;
  switch (id) {
    case kCmdStartScan:
      if (idle) StartScan();
      return;
    case kCmdOptions:
      if (idle && hooks_.openOptions) hooks_.openOptions();
      return;
    case kCmdExit:
      if (idle) Exit();
      return;
    case kCmdHelp:
      OpenHelp();
      FocusStart();
      return;
    case kCmdVirusList:
      if (idle) {
        if (hooks_.openVirusList) hooks_.openVirusList();
        FocusStart();
      }
      return;
    case kCmdAbout:
      if (idle) {
        RunAboutBox();
        FocusStart();
      }
      return;
    case kCmdResultList:
      return;
    case kCmdStopScan:
      // A press the poll did not see itself (a click or Space between two
      // polls): the next poll takes it as the stop request.
      if (scanning != 0 && !finished) {
        stopPressed_ = true;
        return;
      }
      break;
    case kCmdLeaveResults:
      if (finished) {
        if (hooks_.resetAfterScan) {
          hooks_.resetAfterScan();
        } else {
          ShowIdleState();
        }
        targetBrowser_->setEnabled(true);
      }
      return;
    default:
      break;
  }
  if (!finished) ShowMessage("Quornell ZURN", "Feature not implemented", MessageIcon::None);
}

void TScanWindow::StartScan() {
  const std::string text = targetBrowser_->BoxPath();
  bindings_.runState.pathBuffer = text;
  // Dots at characters 4 to 6 mean the box holds a path the browser has not
  // checked yet: the previous scan's target is scanned again.
  const bool unchecked = text.size() >= 6 && text.compare(3, 3, "...") == 0;
  std::string& targetPath = bindings_.startup.targetPath;
  if (!unchecked) targetPath = text + kTargetSuffix;
  bindings_.runState.pathBuffer =
      targetPath.size() >= kSuffixLength ? targetPath.substr(0, targetPath.size() - kSuffixLength) : "";
  targetBrowser_->setEnabled(false);
  if (hooks_.startScan) {
    hooks_.startScan();
  } else {
    // No scan control in this build: say so and give the target box back.
    ShowMessage("Quornell ZURN", "Feature not implemented", MessageIcon::None);
    targetBrowser_->setEnabled(true);
  }
}

QLineEdit* TScanWindow::targetPathBox() const { return targetBrowser_->pathEdit(); }

void TScanWindow::Exit() {
  targetBrowser_->mayClose = 1;
  targetBrowser_->close();
  close();
}

void TScanWindow::FocusStart() { startButton_->setFocus(); }

void TScanWindow::closeEvent(QCloseEvent* event) {
  // Refused while a scan pumps events from inside its own call.
  if (closeAllowed == 0) {
    event->ignore();
    return;
  }
  if (helpWindow_) helpWindow_->close();
  if (hooks_.closing) hooks_.closing();
  event->accept();
}

// --- keys -------------------------------------------------------------------

void TScanWindow::HandleCharacter(QChar c) {
  if (c == QChar(kEnterChar) || c == QLatin1Char('S') || c == QLatin1Char('s')) {
    Command(kCmdStartScan);
  } else if (c == QChar(kEscChar) || c == QLatin1Char('E') || c == QLatin1Char('e')) {
    Command(kCmdExit);
  }
}

bool TScanWindow::HandleAltKey(const QKeyEvent& event) {
  const QChar letter = AltLetter(event);
  if (letter == QLatin1Char('S')) {
    Command(kCmdStartScan);
    return true;
  }
  if (letter == QLatin1Char('E')) {
    Command(kCmdExit);
    return true;
  }
  return false;
}

void TScanWindow::MainButtonTab() {
  if (tabToExit == 0) {
    tabToExit = 1;
    exitButton_->setFocus(Qt::TabFocusReason);
  } else {
    tabToExit = 0;
    targetPathBox()->setFocus(Qt::TabFocusReason);
  }
}

void TScanWindow::LeaveResults() {
  setFocus(Qt::OtherFocusReason);
  Command(kCmdLeaveResults);
}

void TScanWindow::keyPressEvent(QKeyEvent* event) {
  // Keys a child did not take are not the window's: only its own focus counts.
  QWidget* focus = focusWidget();
  if (focus && focus != this) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (IsAltCombination(*event)) {
    if (!HandleAltKey(*event)) QWidget::keyPressEvent(event);
    return;
  }
  const QChar c = KeyCharacter(*event);
  if (c.isNull()) {
    QWidget::keyPressEvent(event);
    return;
  }
  HandleCharacter(c);  // other characters are ignored
}

// --- display states ---------------------------------------------------------

void TScanWindow::SetMenusEnabled(bool enabled) {
  for (QMenu* menu : menus_) menu->menuAction()->setEnabled(enabled);
  menuBar_->update();
}

void TScanWindow::SetPanelsActive(bool active) {
  const uint16_t value = active ? 1 : 0;
  statsPanel_->active = value;
  pathPanel_->active = value;
  statsPanel_->update();
  pathPanel_->update();
}

void TScanWindow::ShowScanningState() {
  stopPressed_ = false;
  SetMenusEnabled(false);
  scanning = 1;
  abortRequested = 0;
  SetPanelsActive(true);
  startButton_->hide();
  exitButton_->hide();
  stopButton_->show();
  stopButton_->setFocus();
}

void TScanWindow::ShowFinishedState(bool interrupted) {
  if (bindings_.stats.notChecked != 0) {
    AppendResultLine("     Not checked: " + std::to_string(bindings_.stats.notChecked) +
                     (bindings_.stats.notChecked == 1 ? " file or folder." : " files or folders."));
    SelectResultLine(ResultLineCount() - 1);
  }
  FlushDisplay();
  QPushButton* resume = interrupted ? static_cast<QPushButton*>(restartButton_) : continueButton_;
  resume->show();
  resume->repaint();
  resultsShown = 1;
  resultList_->setFocus();
}

void TScanWindow::ShowIdleState() {
  resultsShown = 0;
  SetMenusEnabled(true);
  continueButton_->hide();
  restartButton_->hide();
  SetPanelsActive(false);
  startButton_->show();
  exitButton_->show();
  startButton_->setFocus();
  resultList_->clear();
  pendingLines_.clear();
  pendingHostPaths_.clear();
  listDirty_ = false;
  scanning = 0;
  tabToExit = 0;
  RepaintScanArea();
}

void TScanWindow::HideStopButton() { stopButton_->hide(); }

void TScanWindow::RepaintScanArea() {
  // From 56/100 of the height, or higher in the compact form: from the line
  // above "Now Scanning File:", whose colour shows the state.
  const int top = std::min(clientArea_->height() * 56 / 100, layout_.Scaled(kScanCaptionTop + layout_.BelowBrowser()));
  clientArea_->repaint(0, top, clientArea_->width(), clientArea_->height() - top);
  stopButton_->repaint();
  resultList_->viewport()->repaint();
  statsPanel_->repaint();
}

void TScanWindow::RepaintPathPanel() {
  pathDirty_ = true;
  FlushIfDue();
}

void TScanWindow::RepaintStatsPanel() {
  statsDirty_ = true;
  FlushIfDue();
}

// Painting for every file would cost more than checking it: changes wait up
// to kDisplayIntervalMs and are then shown together. The timer shows the last
// ones when no further change comes.
void TScanWindow::FlushIfDue() {
  if (sinceFlush_.elapsed() >= kDisplayIntervalMs) {
    FlushDisplay();
  } else if (!flushTimer_->isActive()) {
    flushTimer_->start();
  }
}

void TScanWindow::FlushDisplay() {
  flushTimer_->stop();
  sinceFlush_.restart();
  if (listDirty_) {
    listDirty_ = false;
    for (qsizetype i = 0; i < pendingLines_.size(); ++i) {
      resultList_->AddLine(pendingLines_[i], pendingHostPaths_[static_cast<size_t>(i)]);
    }
    pendingLines_.clear();
    pendingHostPaths_.clear();
    // The newest line in view, after the list has taken in its new length.
    resultList_->scrollToBottom();
    resultList_->viewport()->repaint();
  }
  if (pathDirty_) {
    pathDirty_ = false;
    pathPanel_->repaint();
  }
  if (statsDirty_) {
    statsDirty_ = false;
    statsPanel_->repaint();
  }
}

// --- result list ------------------------------------------------------------

// Lines wait with the other changes and go into the list together.
void TScanWindow::AppendResultLine(const std::string& line) {
  pendingLines_.append(ShownLine(line));
  pendingHostPaths_.emplace_back();
  listDirty_ = true;
  FlushIfDue();
}

void TScanWindow::AttachHostPath(int count, const std::string& hostPath) {
  for (int n = 0; n < count; ++n) {
    if (static_cast<size_t>(n) < pendingHostPaths_.size()) {
      pendingHostPaths_[pendingHostPaths_.size() - 1 - static_cast<size_t>(n)] = hostPath;
      continue;
    }
    const int row = resultList_->count() - 1 - (n - static_cast<int>(pendingHostPaths_.size()));
    if (row < 0) return;
    resultList_->SetHostPath(row, hostPath);
  }
}

void TScanWindow::DeleteFirstResultLine() {
  if (resultList_->count() > 0) {
    delete resultList_->takeItem(0);
  } else if (!pendingLines_.isEmpty()) {
    pendingLines_.removeFirst();
    pendingHostPaths_.erase(pendingHostPaths_.begin());
  }
}

int TScanWindow::ResultLineCount() const {
  return resultList_->count() + static_cast<int>(pendingLines_.size());
}

void TScanWindow::SelectResultLine(int index) {
  FlushDisplay();
  resultList_->setCurrentRow(index);
}

void TScanWindow::RepaintResultList() {
  listDirty_ = true;
  FlushIfDue();
}

int TScanWindow::MeasureTextWidth(const std::string& text) const {
  return QFontMetrics(font()).horizontalAdvance(QString::fromStdString(text));
}

// --- quiet mode popup and dialogs -------------------------------------------

void TScanWindow::ShowProgressPopup() {
  progressPopup_ = std::make_unique<TProgressPopup>();
  progressPopup_->show();
  progressPopup_->repaint();
}

void TScanWindow::RepaintProgressPopup() {
  if (progressPopup_) progressPopup_->repaint();
}

void TScanWindow::RecordAnswer(DialogAnswer answer) {
  removeConfirmed = (answer == DialogAnswer::Yes || answer == DialogAnswer::YesToAll) ? 1 : 0;
  // The "to all" answers set the mode for the rest of the run.
  if (answer == DialogAnswer::YesToAll) bindings_.options.scanMode = 2;
  if (answer == DialogAnswer::NoToAll) bindings_.options.scanMode = 0;
}

DialogAnswer TScanWindow::RunVirusFoundDialog() {
  FlushDisplay();  // the file in question is on the screen while the user decides
  TVirusFoundDialog dialog(Q(dialogFileName), Q(dialogVirusText), this, ShownName(dialogHostPath));
  dialog.exec();
  RecordAnswer(dialog.answer());
  return dialog.answer();
}

DialogAnswer TScanWindow::RunRemoveVirusDialog() {
  TRemoveVirusDialog dialog(Q(dialogFileName), Q(dialogVirusText), ShownName(dialogHostPath));
  dialog.exec();
  RecordAnswer(dialog.answer());
  return dialog.answer();
}

DialogAnswer TScanWindow::RunDeleteFileDialog() {
  TDeleteFileDialog dialog(Q(dialogFileName), Q(dialogVirusText), ShownName(dialogHostPath));
  dialog.exec();
  RecordAnswer(dialog.answer());
  return dialog.answer();
}

void TScanWindow::ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon) {
  FlushDisplay();
  QMessageBox box(icon == MessageIcon::Stop       ? QMessageBox::Critical
                  : icon == MessageIcon::Question ? QMessageBox::Question
                                                  : QMessageBox::NoIcon,
                  Q(caption), Q(text), QMessageBox::Ok, isVisible() ? this : nullptr);
  box.exec();
}

bool TScanWindow::AskOkCancel(std::string_view caption, std::string_view text) {
  FlushDisplay();
  QMessageBox box(QMessageBox::Question, Q(caption), Q(text), QMessageBox::Ok | QMessageBox::Cancel,
                  isVisible() ? this : nullptr);
  box.setDefaultButton(QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok;
}

bool TScanWindow::TakeStopRequest() {
  const bool polled = StopRequestFilter::Poll(stopButton_);
  return std::exchange(stopPressed_, false) || polled;
}

// A desktop program has no terminal to ring: the desktop's own bell.
void TScanWindow::Bell() { QApplication::beep(); }

// The four bells of the alarm with their pauses, from the event loop: the
// closing message that follows is not held up.
void TScanWindow::RingAlarm() {
  Bell();
  for (int i = 1; i < kAlarmBells; ++i) QTimer::singleShot(i * kAlarmPauseMs, this, [] { QApplication::beep(); });
}

// --- help menu ----------------------------------------------------------------

void TScanWindow::RunAboutBox() {
  TAboutBox box(this);
  box.exec();
}

void TScanWindow::OpenHelp() {
  if (!helpWindow_) helpWindow_ = new HelpWindow(this);
  helpWindow_->ShowContents();
}

}  // namespace zurn
