#include "app/main_window_layout.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace zurn {
namespace {

constexpr int kNormalFontHeight = 16;
constexpr int kLargeFontHeight = 20;
// A button text needs its width and this much room for the button's frame.
constexpr int kButtonTextPadding = 12;

}  // namespace

int MainWindowLayout::Scaled(int value) const {
  return static_cast<int>(std::lround(value * scale));
}

QRect MainWindowLayout::Scaled(int x, int y, int width, int height) const {
  return QRect(Scaled(x), Scaled(y), Scaled(width), Scaled(height));
}

MainWindowLayout ChooseMainWindowLayout(const QFont& font) {
  const QFontMetrics metrics(font);
  MainWindowLayout layout;
  layout.largeFonts = metrics.height() >= kLargeFontHeight;
  const int designHeight = layout.largeFonts ? kLargeFontHeight : kNormalFontHeight;
  double scale = static_cast<double>(metrics.height()) / designHeight;
  // The widest text in the narrowest button at the layout's own size.
  const int startWidth = layout.largeFonts ? 111 : 93;
  for (const char* text : {"Start Scan", "Stop Scan", "Continue", "Restart Scan"}) {
    const int need = metrics.horizontalAdvance(QString::fromLatin1(text)) + kButtonTextPadding;
    scale = std::max(scale, static_cast<double>(need) / startWidth);
  }
  scale = std::max(scale, static_cast<double>(metrics.horizontalAdvance(QStringLiteral("Exit")) +
                                              kButtonTextPadding) / 55);
  layout.scale = std::max(1.0, scale);
  return layout;
}

QPoint PlaceOnScreen(QSize frame, const QRect& available) {
  QPoint corner(available.x() + (available.width() - frame.width()) / 2,
                available.y() + (available.height() - frame.height()) / 2);
  corner.setX(std::min(corner.x(), available.right() + 1 - frame.width()));
  corner.setY(std::min(corner.y(), available.bottom() + 1 - frame.height()));
  corner.setX(std::max(corner.x(), available.x()));
  corner.setY(std::max(corner.y(), available.y()));
  return corner;
}

}  // namespace zurn
