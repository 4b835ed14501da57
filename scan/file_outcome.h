#pragma once
// What the per-file check learnt about one file, handed to an optional
// observer (the terminal front end's JSON output) so that it need not parse
// list lines. The desktop program sets no observer.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/result_codes.h"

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
  std::string cureError;    // why a cure was not written ("" when none failed)
  FoundIn foundIn = FoundIn::Nothing;  // which search named the virus
  // Another name of a file checked under `sameFileAs` earlier in the run
  // (only that name's outcome counts).
  std::string sameFileAs;
  // Why a file counted as not checked was not (a password-protected document).
  std::string notCheckedReason;
  std::string inner;        // where inside the file the virus lies (parts joined by '/'), "" in the file itself
};

using FileOutcomeObserver = std::function<void(const FileOutcome&)>;

// A file or folder the run met but did not check, and why ("permission
// denied", ...). Never a clean result: the terminal front end says it and
// counts it; the desktop program sets no observer.
struct NotCheckedEntry {
  std::string path;  // host path
  std::string reason;
};

using NotCheckedObserver = std::function<void(const NotCheckedEntry&)>;

}  // namespace zurn
