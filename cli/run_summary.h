#pragma once
// What one run of zurn sums up over all its targets: the counters of every
// scan, the targets that could not be checked, and how the run ended.

#include <cstdint>
#include <string>

#include "scan/scan_statistics.h"

namespace zurn {

struct RunSummary {
  ScanStatistics counts;
  // Targets and listed entries that could not be checked, and a report or
  // log that could not be written.
  uint32_t errors = 0;
  bool interrupted = false;
  double elapsedSeconds = 0;
};

// What the run was asked to do, for the first JSON record.
struct RunDescription {
  std::string version;
  std::string databasePath;
  size_t databaseRecords = 0;
  std::string mode;  // scan, ask, remove
};

}  // namespace zurn
