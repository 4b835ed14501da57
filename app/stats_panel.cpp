#include "app/stats_panel.h"

#include <QPainter>

#include "app/stats_panel_layout.h"
#include "app/window_colours.h"

namespace zurn {

TStatsPanel::TStatsPanel(const ScanStatistics& stats, QWidget* parent)
    : QWidget(parent), stats_(stats) {}

void TStatsPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), WindowGrey());
  painter.setPen(active ? QColor(Qt::black) : InactiveTextGrey());
  for (const StatsPanelItem& item : StatsPanelLayout(largeFonts, width(), active != 0, stats_)) {
    painter.drawText(item.x, kStatsPanelBaseline, QString::fromStdString(item.text));
  }
}

}  // namespace zurn
