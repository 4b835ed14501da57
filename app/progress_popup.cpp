/*
 * A fixed 256 by 96 frameless, always-on-top window that paints a white face, a window-coloured
 * three-pixel inner frame and a black outline, with the text centred.
 */
#include "app/progress_popup.h"

#include <QFontMetrics>
#include <QPainter>

namespace zurn {
namespace {
constexpr int kDialogFrame = 3;  // drawn: the popup has a dialog frame and no caption
}

TProgressPopup::TProgressPopup()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setGeometry(10, 15, 256, 96);
  setFixedSize(256, 96);
}

void TProgressPopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(QPen(palette().color(QPalette::Window), kDialogFrame));
  painter.drawRect(rect().adjusted(1, 1, -2, -2));
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QString text = QStringLiteral("Wait please...");
  const int width = QFontMetrics(font()).horizontalAdvance(text);
  // 128 is half the fixed width, so the text is centred horizontally.
  painter.drawText(128 - width / 2, 43, text);
}

}  // namespace zurn
