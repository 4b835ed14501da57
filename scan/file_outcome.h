#pragma once
// What the per-file check learnt about one file, handed to an optional
// observer (the terminal front end's JSON output) so that it need not parse
// list lines. The desktop program sets no observer.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/result_codes.h"

namespace zurn {

struct FileOutcome {
  std::string path;         // the name the check was given, as the walk found it
  std::string hostPath;     // the same file on the host ("" when it cannot be told)
  bool listed = false;      // it got list lines (and a report entry when enabled)
  bool virusFound = false;
  std::string virusName;    // "" when no virus was found
  CheckResult result = CheckResult::NotChecked;
  int8_t removalStatus = kRemovalNone;
  bool writeProtected = false;
  FoundIn foundIn = FoundIn::Nothing;  // which search named the virus
};

using FileOutcomeObserver = std::function<void(const FileOutcome&)>;

}  // namespace zurn
