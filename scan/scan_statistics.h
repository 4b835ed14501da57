#pragma once
// The run counters, cleared at the start of every run.

#include <cstdint>

namespace zurn {

struct ScanStatistics {
  uint32_t filesScanned = 0;
  uint32_t filesInfected = 0;
  uint32_t filesRemoved = 0;
  uint32_t notChecked = 0;  // files and folders met but not checked
  // Files a folder scan opened to tell by their content whether they are
  // documents; those that are not are counted here only.
  uint32_t filesLookedAt = 0;
};

}  // namespace zurn
