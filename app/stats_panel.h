#pragma once
// TStatsPanel: the run counters (files scanned, viruses found, removed).

#include <QWidget>

#include "scan/scan_statistics.h"

namespace zurn {

class TStatsPanel : public QWidget {
  Q_OBJECT
 public:
  TStatsPanel(const ScanStatistics& stats, QWidget* parent);

  uint16_t active = 0;  // 1: black labels and the values; 0: grey labels only
  bool largeFonts = false;
  double scale = 1.0;  // the main window's scale: the places are multiplied by it

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const ScanStatistics& stats_;
};

}  // namespace zurn
