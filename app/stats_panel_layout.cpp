/*
 * Computes the x positions of the panel's texts: the labels are always placed, and the counters
 * only while the panel is active. Positions depend on right and on its half.
 */
#include "app/stats_panel_layout.h"

#include <cstdint>

namespace zurn {
namespace {

// The counters are shown as signed 32-bit numbers, as the panel always did.
std::string Counter(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }

}  // namespace

std::vector<StatsPanelItem> StatsPanelLayout(bool largeFonts, int right, bool active,
                                             const ScanStatistics& stats) {
  // For right = 400 in the normal layout, labels sit at 5, 130 and 298, and counters at 47, 230
  // and 370.
  const int half = right / 2;
  std::vector<StatsPanelItem> items;
  if (largeFonts) {
    items = {{"Files:", 0}, {"Viruses:", half - 75}, {"Removed:", right - 128}};
  } else {
    items = {{"Files:", 5}, {"Viruses found:", half - 70}, {"Removed:", right - 102}};
  }
  if (active) {
    items.push_back({Counter(stats.filesScanned), 47});
    items.push_back({Counter(stats.filesInfected), largeFonts ? half - 5 : half + 30});
    items.push_back({Counter(stats.filesRemoved), largeFonts ? right - 42 : right - 30});
  }
  return items;
}

}  // namespace zurn
