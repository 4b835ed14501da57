// The target browser over two temporary drives: the list, opening entries,
// typed paths, its keys and close gate, and the Tab cycle with the main window.

#include "app/target_browser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <filesystem>
#include <fstream>

#include "app/result_list.h"
#include "app/scan_main_window.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

namespace fs = std::filesystem;

void Key(QWidget* widget, int key, const QString& text = {},
         Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

class TargetBrowserTest : public testing::Test {
 protected:
  TargetBrowserTest() {
    for (const char* dir : {"work/doc", "Zeta", "alpha", ".hidden"}) fs::create_directories(c / dir);
    fs::create_directories(d / "logs");
    std::ofstream(c / "letter.doc") << "x";  // files are never listed
  }

  std::unique_ptr<TTargetBrowser> Make() {
    auto browser = std::make_unique<TTargetBrowser>(
        dos, 2,
        TTargetBrowser::Hooks{[this] { events.push_back("focusStart"); },
                              [this](int id) { events.push_back("command " + std::to_string(id)); },
                              {}},
        nullptr);
    browser->show();
    return browser;
  }

  static std::vector<std::string> Entries(const TTargetBrowser& browser) {
    std::vector<std::string> entries;
    for (int i = 0; i < browser.dirList()->count(); ++i) {
      entries.push_back(browser.dirList()->item(i)->text().toStdString());
    }
    return entries;
  }

  static void Open(TTargetBrowser& browser, const char* entry) {
    const auto found = browser.dirList()->findItems(QString::fromLatin1(entry), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << entry;
    browser.dirList()->setCurrentItem(found.front());
    browser.OpenSelectedEntry();
  }

  static std::string Box(const TTargetBrowser& browser) {
    return browser.pathEdit()->text().toStdString();
  }

  // The program's drive state: never moved by the browser.
  void ExpectDriveStateUntouched() const {
    EXPECT_EQ(dos.CurrentDrive(), 2);
    EXPECT_EQ(dos.CurrentDirectory(2), "");
    EXPECT_EQ(dos.CurrentDirectory(3), "");
  }

  test::TempDir c, d;
  DosServices dos{{{'C', c.path()}, {'D', d.path()}}, 'C'};
  std::vector<std::string> events;
};

TEST_F(TargetBrowserTest, ListsFoldersThenDrivesAndOpensEntries) {
  auto browser = Make();
  EXPECT_EQ(Box(*browser), "c:\\");
  // At a root the list starts with the first folder; hidden folders and files are left out.
  EXPECT_EQ(Entries(*browser),
            (std::vector<std::string>{"[alpha]", "[work]", "[Zeta]", "> Drive C:", "> Drive D:"}));

  Open(*browser, "[work]");
  EXPECT_EQ(Box(*browser), "c:\\work");
  EXPECT_EQ(Entries(*browser), (std::vector<std::string>{"[..]", "[doc]", "> Drive C:", "> Drive D:"}));
  Open(*browser, "[doc]");
  EXPECT_EQ(Box(*browser), "c:\\work\\doc");
  EXPECT_EQ(browser->currentPath, "c:\\work\\doc");
  Open(*browser, "[..]");
  EXPECT_EQ(Box(*browser), "c:\\work");
  Open(*browser, "[..]");
  EXPECT_EQ(Box(*browser), "c:\\");

  Open(*browser, "> Drive D:");
  EXPECT_EQ(Box(*browser), "d:\\");
  EXPECT_EQ(browser->currentDrive, 3);
  EXPECT_EQ(Entries(*browser), (std::vector<std::string>{"[logs]", "> Drive C:", "> Drive D:"}));
  Open(*browser, "[logs]");
  EXPECT_EQ(Box(*browser), "d:\\logs");
  ExpectDriveStateUntouched();
}

TEST_F(TargetBrowserTest, WhatCannotBeEnteredLeavesTheBrowserAsItWas) {
  auto browser = Make();
  fs::remove(c / "alpha");
  Open(*browser, "[alpha]");
  EXPECT_EQ(Box(*browser), "c:\\");
  EXPECT_EQ(Entries(*browser).front(), "[alpha]");  // not refilled either

  fs::remove_all(d.path());
  Open(*browser, "> Drive D:");
  EXPECT_EQ(Box(*browser), "c:\\");
  EXPECT_EQ(browser->currentDrive, 2);
  ExpectDriveStateUntouched();
}

TEST_F(TargetBrowserTest, TypedPathsAreCheckedWhenTheBoxLosesTheFocus) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"c:\\work\\doc", "c:\\work\\doc"},
      {"C:\\WORK", "c:\\work"},           // capitals resolve to the folder as it is
      {"c:\\work\\", "c:\\work"},         // one trailing backslash goes
      {"d:\\", "d:\\"},                   // a root keeps its backslash
      {"d:\\logs\\", "d:\\logs"},
      {"c:\\missing", "d:\\logs"},        // not there: the shown path comes back
      {"e:\\", "d:\\logs"},               // no such drive
      {"c:\\letter.doc", "d:\\logs"},     // a file is no folder
      {"", "d:\\"},                       // empty: the root of the shown drive
      {"C:WORK", "c:\\work"},             // relative to C:'s current folder
      {"zeta", "c:\\Zeta"},               // relative to the shown drive; names keep their case
  };
  auto browser = Make();
  for (const Case& k : cases) {
    browser->pathEdit()->setText(QString::fromLatin1(k.typed));
    browser->pathEdit()->setModified(true);  // as typing marks it
    browser->PathBoxLostFocus();
    EXPECT_EQ(Box(*browser), k.shown) << '"' << k.typed << '"';
    EXPECT_EQ(browser->currentPath, k.shown) << '"' << k.typed << '"';
    EXPECT_FALSE(browser->pathEdit()->isModified());
  }
  ExpectDriveStateUntouched();
}

TEST_F(TargetBrowserTest, OnlyAChangedBoxIsCheckedAndThenAlways) {
  auto browser = Make();
  browser->pathEdit()->setText(QStringLiteral("c:\\nowhere"));  // set, not typed
  browser->PathBoxLostFocus();
  EXPECT_EQ(Box(*browser), "c:\\nowhere");
  EXPECT_EQ(browser->pathTyped, 0);

  // Typed capitals arrive in small letters.
  browser->pathEdit()->clear();
  for (QChar ch : QStringLiteral("C:\\WORK")) Key(browser->pathEdit(), 0, QString(ch));
  EXPECT_EQ(Box(*browser), "c:\\work");
  browser->PathBoxLostFocus();
  EXPECT_EQ(browser->pathTyped, 1);
  EXPECT_EQ(Entries(*browser).front(), "[..]");

  // Once typed, every loss of focus checks again.
  browser->pathEdit()->setText(QStringLiteral("c:\\nowhere"));
  browser->PathBoxLostFocus();
  EXPECT_EQ(Box(*browser), "c:\\work");
}

TEST_F(TargetBrowserTest, KeysAndTheCloseGate) {
  auto browser = Make();
  Key(browser->pathEdit(), Qt::Key_Escape);
  Key(browser->dirList(), Qt::Key_Escape);
  EXPECT_TRUE(browser->isVisible());
  EXPECT_FALSE(browser->close());  // refused until the main window allows it
  EXPECT_TRUE(events.empty());

  Key(browser->pathEdit(), Qt::Key_S, QStringLiteral("s"), Qt::AltModifier);
  Key(browser->pathEdit(), Qt::Key_E, QStringLiteral("E"), Qt::AltModifier);
  Key(browser->dirList(), Qt::Key_S, QStringLiteral("S"), Qt::AltModifier);
  Key(browser->dirList(), Qt::Key_E, QStringLiteral("e"), Qt::AltModifier);
  Key(browser->dirList(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(events, (std::vector<std::string>{"focusStart", "command 101", "command 103",
                                              "command 101", "command 103", "focusStart"}));

  browser->dirList()->setCurrentRow(1);  // [work]
  Key(browser->dirList(), Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(Box(*browser), "c:\\work");

  browser->mayClose = 1;
  EXPECT_TRUE(browser->close());
}

TEST_F(TargetBrowserTest, TabCycleWithTheMainWindowChecksTheTypedPath) {
  ScanOptions options;
  StartupValues startup;
  ScanStatistics stats;
  ScanRunState runState;
  TScanWindow window({options, startup, stats, runState, dos}, {});
  window.show();
  QApplication::setActiveWindow(&window);
  auto* browser = window.targetBrowser();
  auto focused = [&] { return QApplication::focusWidget(); };

  window.startButton()->setFocus();
  Key(window.startButton(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(focused(), window.exitButton());
  Key(window.exitButton(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(focused(), browser->pathEdit());

  browser->pathEdit()->setText(QStringLiteral("c:\\work\\"));
  browser->pathEdit()->setModified(true);
  Key(browser->pathEdit(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(focused(), browser->dirList());
  EXPECT_EQ(browser->pathEdit()->text(), QStringLiteral("c:\\work"));
  // The idle result list is a stop of its own before Start.
  Key(browser->dirList(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(focused(), window.resultList());
  Key(window.resultList(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(focused(), window.startButton());
  // During a scan the list leads to the one button there is.
  window.ShowScanningState();
  window.resultList()->setFocus();
  Key(window.resultList(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(focused(), window.stopButton());
  window.ShowIdleState();

  // Exit lets the browser close.
  window.Command(kCmdExit);
  EXPECT_EQ(browser->mayClose, 1);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(TargetBrowserTest, AnOpenedFolderShowsItsTopEntries) {
  // Enough folders to scroll, the last one with folders of its own.
  for (int i = 0; i < 40; ++i) fs::create_directories(c / ("f" + std::to_string(100 + i)));
  fs::create_directories(c / "zz/inner");
  auto browser = Make();
  QListWidget* list = browser->dirList();
  list->scrollToBottom();
  ASSERT_GT(list->verticalScrollBar()->value(), 0);
  Open(*browser, "[zz]");
  EXPECT_EQ(list->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(0))));
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("[..]"));
}

TEST_F(TargetBrowserTest, AnyNameIsShownOnOneLineByteExactAndCanBeEntered) {
  // Not UTF-8, and a newline.
  const std::string latin1 = "caf\xE9";
  const std::string newline = "two\nlines";
  for (const std::string& name : {latin1, newline}) fs::create_directories(c / (name + "/inner"));
  auto browser = Make();
  const std::vector<std::string> entries = Entries(*browser);
  for (const char* shown : {"[caf\\xE9]", "[two\\x0Alines]"}) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), shown), entries.end()) << shown << "\n"
                                                                                << testing::PrintToString(entries);
  }
  struct Case {
    std::string name;
    const char* box;
  } cases[] = {{latin1, "c:\\caf\\xE9"}, {newline, "c:\\two\\x0Alines"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.box);
    ASSERT_TRUE(browser->ShowHostFolder(c.path()));
    for (int i = 0; i < browser->dirList()->count(); ++i) {
      if (browser->dirList()->item(i)->data(Qt::UserRole + 1).toByteArray().toStdString() == k.name) {
        browser->dirList()->setCurrentRow(i);
      }
    }
    browser->OpenSelectedEntry();
    EXPECT_EQ(Box(*browser), k.box);
    // The scan takes the folder's own bytes, not the escaped text.
    EXPECT_EQ(browser->BoxPath(), "c:\\" + k.name);
    EXPECT_EQ(Entries(*browser), (std::vector<std::string>{"[..]", "[inner]", "> Drive C:", "> Drive D:"}));
  }
  // A path typed into the box is taken as typed.
  browser->pathEdit()->setText(QStringLiteral("c:\\work"));
  EXPECT_EQ(browser->BoxPath(), "c:\\work");
}

TEST_F(TargetBrowserTest, AHostFolderOpensUnderItsDrive) {
  auto browser = Make();
  EXPECT_TRUE(browser->ShowHostFolder((fs::path(c.path()) / "work" / "doc").string()));
  EXPECT_EQ(Box(*browser), "c:\\work\\doc");
  EXPECT_TRUE(browser->ShowHostFolder(d.path()));
  EXPECT_EQ(Box(*browser), "d:\\");
  EXPECT_EQ(browser->currentDrive, 3);
  EXPECT_FALSE(browser->ShowHostFolder((fs::path(c.path()) / "missing").string()));
  EXPECT_EQ(Box(*browser), "d:\\");
}

}  // namespace
}  // namespace zurn
