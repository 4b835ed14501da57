#pragma once
// The road of every file: open it, have the document check classify and
// inspect it, cure it as the scan mode and the user's answers allow, check it
// again after every removal, then list, report and count the outcome.

#include <string>
#include <vector>

#include "scan/file_check.h"
#include "scan/scan_session.h"
#include "scan/scan_window.h"

namespace zurn {

// Cure passes over one file at most. A remover that keeps succeeding while the
// re-check still finds a virus (or keeps failing with a code other than
// non-removable) would otherwise loop for ever; every pass removes one
// infected macro, and no macro virus carries anywhere near this many.
inline constexpr int kMaxCurePasses = 256;

// Checks and cures a file relative to its folder's handle, never following a
// link; the cure writes only through a handle of the file that was checked.
// Lists, dialogs and the report show the name upper-cased. In normal mode the
// first check is CheckFileOnce, as on the workers, then PresentCheckedFile.
void CheckAndCureFileAt(ScanSession& session, ScanWindow& window, const FileToCheck& target);

// `path`: a DOS path (a bare name in the current directory or, in quiet mode,
// the path given on the command line), resolved by the DOS services. Quiet
// mode deletes by that path. Normal or quiet mode is session.startup.interactive.
void CheckAndCureFile(ScanSession& session, ScanWindow& window, const std::string& path);

// Normal mode, for a file checked once already by CheckFileOnce (on a worker
// while the walk went on, or just now by CheckAndCureFileAt): lists, reports,
// counts and tells the observer. `pathBuffer` is the run's path buffer when
// the walk met the file. A virus the mode lets us remove is cured from that
// check's state (the cure reopens the very file checked); a file the check
// left alone goes through the whole per-file check here, unless it is another
// name of a file checked before in this run (session.checkEachFileOnce).
void PresentCheckedFile(ScanSession& session, ScanWindow& window, const FileToCheck& target,
                        const std::string& pathBuffer, const CheckedFile& checked);

// Counts an entry the run met but did not check, and tells the observer.
void ReportNotChecked(ScanSession& session, const std::string& hostPath, const std::string& reason);

}  // namespace zurn
