#pragma once
// The core of the per-file check's cure loop, for tests that follow a document
// the way a user sees it: check, remove with the remover the check's fields
// choose, check again, while the file tests infected and the removal is still
// possible. Always cures (as "Scan and remove always" with a writable file).

#include <vector>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn::test {

struct CureRun {
  std::vector<RemovalResult> removals;  // each remover call's result, in order
  CheckResult finalResult = CheckResult::NotChecked;  // the last check's answer
  int8_t removalStatus = kRemovalNone;
  bool hitPassLimit = false;  // still infected and removable after every pass allowed
};

// Starts from the per-file flags as a new file finds them (clearTemplateFlag
// is left as the caller set it) and runs at most `maxPasses` passes.
// With `projectSearch`, each check also searches the VBA projects by their
// published layout and the Word 97 remover is the one that knows its finds.
CureRun RunCureLoop(ScanContext& ctx, int maxPasses = 16, bool projectSearch = false);

}  // namespace zurn::test
