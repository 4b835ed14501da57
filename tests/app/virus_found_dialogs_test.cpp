// The three virus questions answer only through their buttons.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "app/scan_main_window.h"
#include "app/virus_found_dialogs.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

enum class Kind { Found, Remove, Delete };

// Builds a dialog of the given kind for one fixed file name and virus text, so every test checks
// the three dialog classes with the same inputs; only the Found dialog takes a third constructor
// argument.
std::unique_ptr<VirusQuestionDialog> Make(Kind kind) {
  const QString file = QStringLiteral("REPORT.DOC");
  const QString virus = QStringLiteral("\"ABCDEFGHIJKLMNOPQRST\"");  // 20 characters
  switch (kind) {
    case Kind::Found:
      return std::make_unique<TVirusFoundDialog>(file, virus, nullptr);
    case Kind::Remove:
      return std::make_unique<TRemoveVirusDialog>(file, virus);
    case Kind::Delete:
      return std::make_unique<TDeleteFileDialog>(file, virus);
  }
  // Reached only for a value outside the three enumerators; it keeps every path returning a value.
  return nullptr;
}

// Each button, found by its id, must give its own answer, mark the dialog answered and hide it.
TEST(VirusFoundDialogs, EachButtonGivesItsAnswer) {
  struct Case {
    Kind kind;
    int id;
    DialogAnswer answer;
  } cases[] = {
      {Kind::Found, kIdYes, DialogAnswer::Yes},         {Kind::Found, kIdNo, DialogAnswer::No},
      {Kind::Found, kIdYesToAll, DialogAnswer::YesToAll}, {Kind::Found, kIdNoToAll, DialogAnswer::NoToAll},
      {Kind::Remove, kIdYes, DialogAnswer::Yes},        {Kind::Remove, kIdNo, DialogAnswer::No},
      {Kind::Delete, kIdYes, DialogAnswer::Yes},        {Kind::Delete, kIdNo, DialogAnswer::No},
  };
  // A fresh dialog per case keeps one click's answer from carrying into the next case.
  for (const Case& c : cases) {
    auto dialog = Make(c.kind);
    // The dialog is shown first so that the later isVisible check proves the click hid it.
    dialog->show();
    // control looks a widget up by id; the cast gives nullptr when the id names no widget or a
    // widget that is not a button, and the assertion stops before click is called on it.
    auto* button = qobject_cast<QPushButton*>(dialog->control(c.id));
    ASSERT_NE(button, nullptr) << c.id;
    button->click();
    EXPECT_TRUE(dialog->answered());
    EXPECT_EQ(dialog->answer(), c.answer) << c.id;
    EXPECT_FALSE(dialog->isVisible()) << c.id;
  }
  // The quiet-mode questions have no "to all" answers.
  EXPECT_EQ(Make(Kind::Remove)->control(kIdYesToAll), nullptr);
  EXPECT_EQ(Make(Kind::Delete)->control(kIdNoToAll), nullptr);
}

// Escape and close() must both be refused: close returns false, and the dialog stays visible and
// unanswered; only then does Enter, with no button given focus, answer Yes.
TEST(VirusFoundDialogs, EscAndTheCloseBoxDoNothingEnterIsYes) {
  for (Kind kind : {Kind::Found, Kind::Remove, Kind::Delete}) {
    auto dialog = Make(kind);
    dialog->show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &esc);
    EXPECT_FALSE(dialog->close());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->answered());

    // The "\r" text is passed with Key_Return as a real key press carries it.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(dialog.get(), &enter);
    EXPECT_TRUE(dialog->answered());
    EXPECT_EQ(dialog->answer(), DialogAnswer::Yes);
  }
}

// Enter answers with the button that has the focus, not always with "&Yes":
// tabbing to "&No" and pressing Enter must not remove anything.
TEST(VirusFoundDialogs, EnterOnAFocusedButtonGivesThatButtonsAnswer) {
  struct Case {
    Kind kind;
    int id;
    DialogAnswer answer;
  } cases[] = {
      {Kind::Found, kIdNo, DialogAnswer::No},
      {Kind::Found, kIdNoToAll, DialogAnswer::NoToAll},
      {Kind::Remove, kIdNo, DialogAnswer::No},
      {Kind::Delete, kIdNo, DialogAnswer::No},
  };
  for (const Case& c : cases) {
    auto dialog = Make(c.kind);
    dialog->show();
    QWidget* button = dialog->control(c.id);
    ASSERT_NE(button, nullptr) << c.id;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // The event goes to the button itself rather than to the dialog, so the focused button, not
    // the default one, must take it.
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(dialog->answered()) << c.id;
    EXPECT_EQ(dialog->answer(), c.answer) << c.id;
  }
}

// The two line edits must show the constructor strings verbatim, quotes included, and only the
// Remove and Delete dialogs set WindowStaysOnTopHint.
TEST(VirusFoundDialogs, ShowNamesAndQuietOnesStayOnTop) {
  for (Kind kind : {Kind::Found, Kind::Remove, Kind::Delete}) {
    auto dialog = Make(kind);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog->control(kIdFileName))->text(), QStringLiteral("REPORT.DOC"));
    auto* virus = qobject_cast<QLineEdit*>(dialog->control(kIdVirusText));
    EXPECT_EQ(virus->text(), QStringLiteral("\"ABCDEFGHIJKLMNOPQRST\""));
    const bool onTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // Expected true for Remove and Delete, false for Found.
    EXPECT_EQ(onTop, kind != Kind::Found);
  }
}

// scanMode starts at 1; YesToAll must set it to 2 with removeConfirmed 1, NoToAll must set it to 0
// with removeConfirmed 0, and a Yes in the delete dialog sets removeConfirmed 1 while leaving
// scanMode at 0.
TEST(VirusFoundDialogs, WindowRecordsTheAnswerAndTheToAllMode) {
  ScanOptions options;
  options.scanMode = 1;
  StartupValues startup;
  ScanStatistics stats;
  ScanRunState runState;
  test::TempDir root;
  // Drive C maps to the temporary folder and is the current drive.
  const DosServices dos({{'C', root.path()}}, 'C');
  TScanWindow window({options, startup, stats, runState, dos}, {});
  window.dialogFileName = "A.DOC";
  window.dialogVirusText = "\"Test.Word6.A\"";

  auto answerWith = [](int id) {
    // The zero-delay timer is queued before the Run call because that call blocks in the modal
    // loop; the timer fires inside that loop and clicks the button of the active modal dialog.
    QTimer::singleShot(0, [id] {
      auto* dialog = qobject_cast<VirusQuestionDialog*>(QApplication::activeModalWidget());
      // With no modal question active, the timer does nothing.
      if (dialog) qobject_cast<QPushButton*>(dialog->control(id))->click();
    });
  };
  answerWith(kIdYesToAll);
  EXPECT_EQ(window.RunVirusFoundDialog(), DialogAnswer::YesToAll);
  EXPECT_EQ(window.removeConfirmed, 1);
  // Checking the local options shows that the window changes the struct it was given.
  EXPECT_EQ(options.scanMode, 2);

  answerWith(kIdNoToAll);
  EXPECT_EQ(window.RunVirusFoundDialog(), DialogAnswer::NoToAll);
  EXPECT_EQ(window.removeConfirmed, 0);
  EXPECT_EQ(options.scanMode, 0);

  answerWith(kIdYes);
  EXPECT_EQ(window.RunDeleteFileDialog(), DialogAnswer::Yes);
  EXPECT_EQ(window.removeConfirmed, 1);
  EXPECT_EQ(options.scanMode, 0);
}

}  // namespace
}  // namespace zurn
