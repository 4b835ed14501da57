/*
 * Paints the current scan path as one framed line. Each paint reads the shared path buffer again,
 * shortens it to the width inside the one-pixel border using the widget's own font metrics, and
 * draws it black or grey depending on active.
 */
#include "app/path_panel.h"

#include <QFontMetrics>
#include <QPainter>

#include "app/path_abbreviation.h"
#include "app/window_colours.h"

namespace zurn {
namespace {
constexpr int kBorder = 1;
}

TPathPanel::TPathPanel(const std::string& pathBuffer, QWidget* parent)
    : QWidget(parent), pathBuffer_(pathBuffer) {}

std::string TPathPanel::DisplayLine() const {
  const QFontMetrics metrics(font());
  const int clientWidth = width() - 2 * kBorder;
  return PathPanelLine(pathBuffer_, clientWidth, [&](std::string_view text) {
    return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  });
}

void TPathPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(active ? QColor(Qt::black) : InactiveTextGrey());
  // The clip keeps the line inside the border, since the padded or abbreviated line is never cut.
  painter.setClipRect(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
  // The baseline sits where a 16-pixel font puts it at 14, for any font height.
  const QFontMetrics metrics(font());
  const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
  painter.drawText(kBorder + 1, baseline, QString::fromStdString(DisplayLine()));
}

}  // namespace zurn
