#pragma once
// What the check of a macro project found and where: its result and the module
// stream it ended at. The document check hands that module to the workbook
// remover (ScanContext::projectModule); nothing else passes it along.

#include <cstdint>

#include "engine/base/result_codes.h"

namespace zurn {

// A module stream by its directory entry: first sector (or mini-sector) and size.
struct ModuleStream {
  int32_t start = -1;
  uint32_t size = 0;
  bool Named() const { return start != -1 || size != 0; }
};

struct ModuleFinding {
  CheckResult result = CheckResult::NotChecked;
  // The infected module; else the last one inspected (none: not Named()).
  ModuleStream module;
};

}  // namespace zurn
