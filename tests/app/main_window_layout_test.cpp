// The main window at desktop font sizes and screen scales, long file names in
// the virus-found dialogs, and the help text against the report's own words.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "app/help_window.h"
#include "app/main_window_layout.h"
#include "app/path_panel.h"
#include "app/scan_main_window.h"
#include "app/stats_panel.h"
#include "app/stats_panel_layout.h"
#include "app/target_browser.h"
#include "app/result_list.h"
#include "app/virus_found_dialogs.h"
#include "scan/report_file.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

// Sets the application font (or style sheet) for one window, and restores it.
class AppFont {
 public:
  AppFont(const QFont& font, const QString& styleSheet) : saved_(QApplication::font()) {
    QApplication::setFont(font);
    qApp->setStyleSheet(styleSheet);
  }
  ~AppFont() {
    qApp->setStyleSheet(QString());
    QApplication::setFont(saved_);
  }

 private:
  QFont saved_;
};

QString ButtonText(const QPushButton& button) { return button.text().remove(QLatin1Char('&')); }

TEST(MainWindowAtFontSizes, NothingIsCutAndTheLargeLayoutComesWithLargeFonts) {
  ScanOptions options;
  StartupValues startup;
  ScanStatistics stats{123456, 7890, 456};
  ScanRunState runState;
  test::TempDir root;
  const DosServices dos({{'C', root.path()}}, 'C');
  struct Case {
    int pointSize;
    const char* styleSheet;
  } cases[] = {{10, ""}, {11, ""}, {12, ""}, {13, ""}, {14, ""}, {9, "* { font-size: 17px; }"}};
  for (const Case& c : cases) {
    QFont font = QApplication::font();
    font.setPointSize(c.pointSize);
    AppFont appFont(font, QString::fromLatin1(c.styleSheet));
    TScanWindow window({options, startup, stats, runState, dos}, {});
    window.show();
    QApplication::processEvents();
    const QFontMetrics metrics(window.font());
    SCOPED_TRACE(testing::Message() << c.pointSize << " pt " << c.styleSheet << ", font height "
                                    << metrics.height());
    EXPECT_EQ(window.layout().largeFonts, metrics.height() >= 20);
    // Opened with its title bar on the screen, whatever the scale factor.
    const QRect available = window.screen()->availableGeometry();
    EXPECT_GE(window.pos().y(), available.top());
    EXPECT_GE(window.pos().x(), available.left());
    EXPECT_EQ(startup.largeFonts, metrics.height() >= 20 ? 1 : 0);

    // The menu takes its own height; the client area keeps the rest whole.
    EXPECT_EQ(window.height(), window.menuBar()->height() + window.clientArea()->height());
    const QRect client = window.clientArea()->rect();
    for (QWidget* child : window.clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      EXPECT_TRUE(client.contains(child->geometry())) << child->metaObject()->className();
    }
    window.ShowScanningState();
    for (QPushButton* button : {window.startButton(), window.exitButton(), window.stopButton(),
                                window.continueButton(), window.restartButton()}) {
      EXPECT_LE(metrics.horizontalAdvance(ButtonText(*button)) + 8, button->width())
          << ButtonText(*button).toStdString();
      EXPECT_LE(metrics.height() + 4, button->height());
    }
    // The counters panel: no label or value runs into the next one.
    TStatsPanel& panel = *window.statsPanel();
    const double scale = panel.scale;
    auto items = StatsPanelLayout(panel.largeFonts, static_cast<int>(panel.width() / scale), true, stats);
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    for (size_t i = 0; i < items.size(); ++i) {
      const int end = static_cast<int>(items[i].x * scale) +
                      metrics.horizontalAdvance(QString::fromStdString(items[i].text));
      const int limit = i + 1 < items.size() ? static_cast<int>(items[i + 1].x * scale) : panel.width();
      EXPECT_LE(end, limit) << items[i].text;
    }
    EXPECT_LE(metrics.height(), panel.height());
    EXPECT_LE(metrics.height(), window.pathPanel()->height());
  }
}

TEST(MainWindowPlacement, StaysOnTheScreenItOpensOn) {
  const QSize frame(390, 474);  // the window at scale 1 with its frame
  struct Case {
    QRect available;
    QPoint expected;
  } cases[] = {
      {QRect(0, 0, 1366, 738), QPoint(488, 132)},           // centred
      {QRect(0, 0, 910, 482), QPoint(260, 4)},              // a 1.5 scale: just fits
      {QRect(0, 0, 683, 354), QPoint(146, 0)},              // a 2 scale on 768 pixels: the top stays visible
      {QRect(1920, 30, 683, 354), QPoint(2066, 30)},        // a second screen below a panel
      {QRect(0, 0, 300, 300), QPoint(0, 0)},                // narrower than the window
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceOnScreen(frame, c.available), c.expected) << c.available.width() << "x" << c.available.height();
  }
}

TEST(MainWindowClientArea, GrowsTheListOrShrinksToTheCompactForm) {
  struct Case {
    QSize client;
    int extraWidth, extraHeight;
    bool compact;
    int browserCut, listCut;
  } cases[] = {
      {{382, 435}, 0, 0, false, 0, 0},     // the layout's own size
      {{900, 700}, 518, 265, false, 0, 0},  // larger: the width to the panels, the height to the list
      {{382, 434}, 0, 65, true, 0, 0},     // one pixel short: no banner, the list gets the rest
      {{382, 300}, 0, 0, true, 69, 0},     // the folder list gives up rows first
      {{382, 243}, 0, 0, true, 80, 46},    // the smallest compact form
      {{300, 100}, 0, 0, true, 80, 46},   // smaller still: the window does not go below it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.client.width() << "x" << c.client.height());
    MainWindowLayout layout;
    FitClientArea(layout, c.client);
    EXPECT_EQ(layout.extraWidth, c.extraWidth);
    EXPECT_EQ(layout.extraHeight, c.extraHeight);
    EXPECT_EQ(layout.compact, c.compact);
    EXPECT_EQ(layout.browserCut, c.browserCut);
    EXPECT_EQ(layout.listCut, c.listCut);
  }
  EXPECT_EQ(MinimumClientSize(MainWindowLayout{}), QSize(382, 243));
  MainWindowLayout twice;
  twice.scale = 2;
  FitClientArea(twice, QSize(764, 870));
  EXPECT_FALSE(twice.compact);
  EXPECT_EQ(twice.extraHeight, 0);
}

// Whatever size the window is given, every control stays whole inside it and
// in order: the list takes what the window gains, the compact form what it lacks.
TEST(MainWindowFitsTheScreen, EveryControlInsideAtAnySize) {
  ScanOptions options;
  StartupValues startup;
  ScanStatistics stats;
  ScanRunState runState;
  test::TempDir root;
  const DosServices dos({{'C', root.path()}}, 'C');
  TScanWindow window({options, startup, stats, runState, dos}, {});
  window.show();
  QApplication::processEvents();
  // Opened inside the screen's free area when that can hold its smallest form.
  const QRect available = window.screen()->availableGeometry();
  const int menu = window.menuBar()->height();
  if (available.height() >= MinimumClientSize(window.layout()).height() + menu + 40) {
    EXPECT_LE(window.height(), available.height());
  }
  EXPECT_LE(window.width(), std::max(available.width(), MinimumClientSize(window.layout()).width()));

  const int startListHeight = window.resultList()->height();
  for (QSize size : {QSize(1200, 900), QSize(382, 300), QSize(100, 100), window.size()}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    window.resize(size);
    QApplication::processEvents();
    const QRect client = window.clientArea()->rect();
    EXPECT_GE(window.width(), MinimumClientSize(window.layout()).width());
    for (QWidget* child : window.clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isVisibleTo(&window)) continue;
      EXPECT_TRUE(client.contains(child->geometry())) << child->metaObject()->className();
    }
    // Top to bottom: browser, path, counters, list, buttons; Exit at the right margin.
    EXPECT_LE(window.targetBrowser()->geometry().bottom(), window.pathPanel()->geometry().top());
    EXPECT_LE(window.resultList()->geometry().bottom(), window.startButton()->geometry().top());
    EXPECT_EQ(client.width() - 1 - window.exitButton()->geometry().right(), window.resultList()->geometry().left());
    EXPECT_EQ(window.pathPanel()->width(), window.targetBrowser()->width());
    // The folder list whole inside the browser, with the same margin on both sides.
    const QRect folders = window.targetBrowser()->dirList()->geometry();
    EXPECT_TRUE(window.targetBrowser()->rect().contains(folders));
    EXPECT_LE(std::abs(window.targetBrowser()->width() - 1 - folders.right() - folders.left()), 2);
    const QListWidget* folderList = window.targetBrowser()->dirList();
    EXPECT_GE(folderList->height(), 2 * folderList->fontMetrics().height());
    if (size.height() >= 900) {
      EXPECT_GT(window.resultList()->height(), startListHeight + 300);
      EXPECT_GT(window.pathPanel()->width(), 1000);
    }
  }
}

TEST(HelpWindowSize, OpensInsideTheScreenAndWraps) {
  HelpWindow help(nullptr);
  help.ShowContents();
  QApplication::processEvents();
  const QRect available = help.screen()->availableGeometry();
  EXPECT_TRUE(available.contains(help.geometry())) << help.width() << "x" << help.height();
  EXPECT_EQ(help.browser()->lineWrapMode(), QTextEdit::WidgetWidth);
  EXPECT_FALSE(help.browser()->horizontalScrollBar()->isVisible());
}

TEST(VirusFoundDialogNames, LongNamesKeepTheirEndsAndShowWholeAsToolTip) {
  const QString longPath = QStringLiteral("C:\\HOME\\ANNA\\MINUTES\\2026\\BOARD_MINUTES_WITH_MACROS.DOC");
  const QString bare = QStringLiteral("BOARD_MINUTES_WITH_MACROS.DOC");
  TVirusFoundDialog found(longPath, QStringLiteral("\"Test.Word6.A\""), nullptr);
  TRemoveVirusDialog remove(bare, QStringLiteral("\"Test.Word6.A\""));
  TDeleteFileDialog erase(bare, QStringLiteral("\"Test.Word6.A\""));
  for (VirusQuestionDialog* dialog : std::initializer_list<VirusQuestionDialog*>{&found, &remove, &erase}) {
    auto* box = qobject_cast<QLineEdit*>(dialog->control(kIdFileName));
    ASSERT_NE(box, nullptr);
    const QString full = dialog == &found ? longPath : bare;
    SCOPED_TRACE(dialog->windowTitle().toStdString());
    EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), box->width());
    EXPECT_TRUE(box->text().endsWith(QStringLiteral("MACROS.DOC")));
    if (box->text() != full) {
      EXPECT_TRUE(box->text().contains(QChar(0x2026)) || box->text().contains(QStringLiteral("...")));
      EXPECT_EQ(box->toolTip(), full);
    }
    EXPECT_LE(box->geometry().right(), dialog->width());
  }
  // The bare name fits the quiet dialogs whole.
  EXPECT_EQ(qobject_cast<QLineEdit*>(remove.control(kIdFileName))->text(), bare);
}

TEST(VirusFoundDialogNames, TheHostPathIsTheNamesToolTipAndTheFolderALineOfItsOwn) {
  const QString host = QStringLiteral("/home/anna/Minutes/2026/report.doc");
  TVirusFoundDialog found(QStringLiteral("REPORT.DOC"), QStringLiteral("\"Test.Word6.A\""), nullptr, host);
  TRemoveVirusDialog remove(QStringLiteral("REPORT.DOC"), QStringLiteral("\"Test.Word6.A\""), host);
  TDeleteFileDialog erase(QStringLiteral("REPORT.DOC"), QStringLiteral("\"Test.Word6.A\""), host);
  for (VirusQuestionDialog* dialog : std::initializer_list<VirusQuestionDialog*>{&found, &remove, &erase}) {
    SCOPED_TRACE(dialog->windowTitle().toStdString());
    EXPECT_EQ(dialog->control(kIdFileName)->toolTip(), host);
    // The texts of the question stay as they were.
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog->control(kIdFileName))->text(), QStringLiteral("REPORT.DOC"));
  }
  auto* folder = qobject_cast<QLineEdit*>(found.control(kIdFolder));
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->text(), QStringLiteral("/home/anna/Minutes/2026"));
  EXPECT_EQ(folder->toolTip(), host);
  EXPECT_TRUE(folder->isReadOnly());
  EXPECT_LE(folder->geometry().right(), found.width());
  // Without a host path (a caller that has none) the dialog is as it always was.
  TVirusFoundDialog bare(QStringLiteral("REPORT.DOC"), QStringLiteral("\"Test.Word6.A\""), nullptr);
  EXPECT_EQ(bare.control(kIdFolder), nullptr);
  EXPECT_EQ(bare.control(kIdFileName)->toolTip(), QString());
}

// Every outcome the report writes is named in the help, in the report's words.
TEST(HelpText, NamesTheReportsOwnOutcomesAndTheQuietDeleteQuestion) {
  test::TempDir folder;
  const std::string path = folder.path() + "/r.log";
  ReportFile report;
  ASSERT_TRUE(report.Open(path, false));
  const std::tm when{};
  report.WriteRunHeader(when, "C:\\");
  for (CheckResult result : {CheckResult::Clean, CheckResult::FileError, CheckResult::NotCompound,
                             CheckResult::PasswordProtected}) {
    report.WriteFileEntry("C:\\", "C:\\A.DOC", false, "", kRemovalNone, result);
  }
  report.WriteFileEntry("C:\\", "C:\\A.DOC", true, "Test.Word6.A", kMacroRemoved, CheckResult::Infected);
  report.WriteFileEntry("C:\\", "C:\\A.DOC", true, "Test.Word6.A", kNotRemovable, CheckResult::Infected);
  report.Close();
  std::ifstream in(path);
  std::vector<std::string> outcomes;
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("C:\\A.DOC - ");
    if (at == std::string::npos) continue;
    std::string outcome = line.substr(at + 11);
    if (!outcome.empty() && outcome.back() == '\r') outcome.pop_back();
    const size_t found = outcome.find("FOUND !");
    if (found != std::string::npos) outcome = outcome.substr(outcome.find_first_not_of(' ', found + 7));
    outcomes.push_back(outcome);
  }
  ASSERT_EQ(outcomes.size(), 6u);

  HelpWindow help(nullptr);
  help.ShowContents();
  const std::string text = help.browser()->toPlainText().toStdString();
  for (const std::string& outcome : outcomes) EXPECT_NE(text.find(outcome), std::string::npos) << outcome;
  EXPECT_NE(text.find("also when it finds no virus in the file at all"), std::string::npos);
  EXPECT_EQ(text.find("with the same texts as the result list"), std::string::npos);
}

}  // namespace
}  // namespace zurn
