#pragma once
// What the counters panel draws and where: three labels and, while the panel is
// active, the three run counters. Two layouts: normal and large fonts.

#include <string>
#include <vector>

#include "scan/scan_statistics.h"

namespace zurn {

struct StatsPanelItem {
  std::string text;
  int x = 0;  // left end of the text; the baseline is kStatsPanelBaseline
};

inline constexpr int kStatsPanelBaseline = 15;

// right: the right edge of the panel's client area. Inactive: the labels only.
std::vector<StatsPanelItem> StatsPanelLayout(bool largeFonts, int right, bool active,
                                             const ScanStatistics& stats);

}  // namespace zurn
