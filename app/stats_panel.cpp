/*
 * Paints the counters panel. It fills the panel grey and picks a black or grey pen from active. It
 * then draws each text that StatsPanelLayout returns, at the shared baseline, converted to the
 * window's scale.
 */
#include "app/stats_panel.h"

#include <QPainter>
#include <cmath>

#include "app/stats_panel_layout.h"
#include "app/window_colours.h"

namespace zurn {

TStatsPanel::TStatsPanel(const ScanStatistics& stats, QWidget* parent)
    : QWidget(parent), stats_(stats) {}

void TStatsPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), WindowGrey());
  painter.setPen(active ? QColor(Qt::black) : InactiveTextGrey());
  // The places are those of the unscaled panel, multiplied out.
  const int right = static_cast<int>(std::lround(width() / scale));
  const int baseline = static_cast<int>(std::lround(kStatsPanelBaseline * scale));
  for (const StatsPanelItem& item : StatsPanelLayout(largeFonts, right, active != 0, stats_)) {
    painter.drawText(static_cast<int>(std::lround(item.x * scale)), baseline,
                     QString::fromStdString(item.text));
  }
}

}  // namespace zurn
