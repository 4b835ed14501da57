#pragma once
// The road of every file: open it, have the document check classify and
// inspect it, cure it as the scan mode and the user's answers allow, check it
// again after every removal, then list, report and count the outcome.

#include <string>

#include "scan/file_check.h"
#include "scan/scan_session.h"
#include "scan/scan_window.h"

namespace zurn {

// Cure passes over one file at most. A remover that keeps succeeding while the
// re-check still finds a virus (or keeps failing with a code other than
// non-removable) would otherwise loop for ever; every pass removes one
// infected macro, and no macro virus carries anywhere near this many.
inline constexpr int kMaxCurePasses = 256;

// `path` is the name the walk found (a bare name in the current directory) or,
// in quiet mode, the path given on the command line. The file is opened, cured
// and deleted by that name; lists, dialogs and the report show it upper-cased.
// Normal or quiet mode is session.startup.interactive.
void CheckAndCureFile(ScanSession& session, ScanWindow& window, const std::string& path);

// Normal mode, for a file checked once already by CheckFileOnce (on another
// thread, while the walk went on): lists, reports, counts and tells the
// observer exactly what CheckAndCureFile would have. A file that must be
// cured, or that the check could not open, goes through the whole per-file
// check and cure here, by `file.openPath`.
void PresentCheckedFile(ScanSession& session, ScanWindow& window, const WalkedFile& file,
                        const CheckedFile& checked);

}  // namespace zurn
