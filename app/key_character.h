#pragma once
// The character a key press types, as the window's key handlers see it:
// Enter 13, Esc 27, Tab 9, or the text typed; none for keys without one.

#include <QKeyEvent>

namespace zurn {

inline constexpr char16_t kEnterChar = 13;
inline constexpr char16_t kEscChar = 27;

inline QChar KeyCharacter(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return QChar(kEnterChar);
    case Qt::Key_Escape:
      return QChar(kEscChar);
    case Qt::Key_Tab:
      return QChar(u'\t');
    default:
      break;
  }
  if (event.modifiers() & Qt::ControlModifier) return {};
  const QString text = event.text();
  return text.isEmpty() || !text.at(0).isPrint() ? QChar() : text.at(0);
}

inline bool IsAltCombination(const QKeyEvent& event) {
  return (event.modifiers() & Qt::AltModifier) != 0;
}

// The letter of an Alt combination, upper case ('S' for Alt+S and Alt+s).
inline QChar AltLetter(const QKeyEvent& event) {
  const int key = event.key();
  return key >= Qt::Key_A && key <= Qt::Key_Z ? QChar(static_cast<char16_t>(key)) : QChar();
}

}  // namespace zurn
