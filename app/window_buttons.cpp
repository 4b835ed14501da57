/*
 * Gives the main window's buttons their own keyboard handling. IsPlainTab catches Tab in event(),
 * before QPushButton's focus handling sees it. On a main button, Tab goes to the window's
 * MainButtonTab; on a resume button, it moves focus to the result list. Main buttons pass typed
 * characters to the window and, through ShowDefaultButton, take the default look while they have
 * focus. Resume buttons leave the results on Enter, C or Alt+C.
 */
#include "app/window_buttons.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/key_character.h"
#include "app/result_list.h"
#include "app/scan_main_window.h"

namespace zurn {
namespace {

bool IsPlainTab(QEvent* event) {
  // Only key presses count; every other event falls through to the button.
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  return key->key() == Qt::Key_Tab && !IsAltCombination(*key);
}

constexpr int kFocusFrameInset = 4;

}  // namespace

void FocusFramedButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
  // The extra -1 keeps the frame even on all sides. On a 75x23 button the rect becomes
  // (4,4)-(69,17), and the 1-pixel pen reaches 70 and 18, four pixels in from each edge.
  painter.drawRect(rect().adjusted(kFocusFrameInset, kFocusFrameInset, -kFocusFrameInset - 1,
                                   -kFocusFrameInset - 1));
}

TMainButton::TMainButton(const QString& text, TScanWindow& window, QWidget* parent)
    : FocusFramedButton(text, parent), window_(window) {}

// Enter presses the focused main button (Exit after Tab): it takes the default look.
void TMainButton::focusInEvent(QFocusEvent* event) {
  window_.ShowDefaultButton(this);
  FocusFramedButton::focusInEvent(event);
}

void TMainButton::focusOutEvent(QFocusEvent* event) {
  // Losing focus hands the default look back to the start button.
  window_.ShowDefaultButton(window_.startButton());
  FocusFramedButton::focusOutEvent(event);
}

bool TMainButton::event(QEvent* event) {
  if (IsPlainTab(event)) {
    window_.MainButtonTab();
    // Returning true consumes the Tab, so Qt's own focus chain never moves.
    return true;
  }
  return FocusFramedButton::event(event);
}

void TMainButton::keyPressEvent(QKeyEvent* event) {
  if (IsAltCombination(*event)) {
    // Alt combinations the window does not handle fall back to the button's own handling.
    if (!window_.HandleAltKey(*event)) QPushButton::keyPressEvent(event);
    return;
  }
  const QChar c = KeyCharacter(*event);
  if (c == QChar(kEnterChar)) {
    // After Tab has moved to Exit, Enter means Exit.
    window_.HandleCharacter(window_.tabToExit ? QChar(kEscChar) : QChar(kEnterChar));
    return;
  }
  if (c.isNull() || c == QLatin1Char(' ')) {
    QPushButton::keyPressEvent(event);  // Space presses the button itself
    return;
  }
  // Any other character goes to the window as a command key.
  window_.HandleCharacter(c);
}

TResumeButton::TResumeButton(const QString& text, TScanWindow& window, QWidget* parent)
    : FocusFramedButton(text, parent), window_(window) {}

bool TResumeButton::event(QEvent* event) {
  if (IsPlainTab(event)) {
    window_.resultList()->setFocus(Qt::TabFocusReason);
    return true;
  }
  return QPushButton::event(event);
}

void TResumeButton::keyPressEvent(QKeyEvent* event) {
  if (IsAltCombination(*event)) {
    if (AltLetter(*event) == QLatin1Char('C')) {
      window_.LeaveResults();
    } else {
      QPushButton::keyPressEvent(event);
    }
    return;
  }
  const QChar c = KeyCharacter(*event);
  // Enter, C and c all leave the results. Other characters are dropped, since only a null
  // character or Space reaches QPushButton below.
  if (c == QChar(kEnterChar) || c == QLatin1Char('C') || c == QLatin1Char('c')) {
    window_.LeaveResults();
    return;
  }
  if (c.isNull() || c == QLatin1Char(' ')) QPushButton::keyPressEvent(event);
}

}  // namespace zurn
