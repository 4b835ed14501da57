/*
 * Converts dialog-unit rectangles to pixels using a font's measured average character width and
 * its height.
 */
#include "app/dialog_units.h"

#include <QFontMetrics>

namespace zurn {

DialogBaseUnits MeasureDialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int total = metrics.horizontalAdvance(letters);
  // For a total advance of 390 over 52 letters this gives (15 + 1) / 2 = 8, so 4 units across map
  // to 8 pixels.
  return {(total / 26 + 1) / 2, metrics.height()};
}

QRect DialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
  auto across = [&](int v) { return v * units.charWidth / 4; };
  auto down = [&](int v) { return v * units.charHeight / 8; };
  return QRect(across(x), down(y), across(width), down(height));
}

QFont DialogFont() {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

}  // namespace zurn
