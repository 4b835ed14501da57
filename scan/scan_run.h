#pragma once
// One scan of a drive or directory tree: prepare the window, resolve the
// target, walk the tree depth-first (in each directory the files of the mask,
// "*.DO?" before "*.XL?", then the subdirectories), check every file, then
// summarise. The walk holds a handle of each folder on its way and opens
// every name relative to it without following links; each folder is listed
// once. Entries met but not checked are counted and told to the session's
// observer. Runs inside the caller; the window stays alive through
// PollForAbort between files and directories.

#include "scan/scan_session.h"
#include "scan/scan_window.h"

namespace zurn {

inline constexpr const char* kMainCaption = "Quornell Pelidrax ZURN";
inline constexpr const char* kReportCaption = "Quornell ZURN";

// Scans session.runState.pathBuffer (the target as chosen: "", "D:", "C:\DOCS",
// a relative path, ...). A report file that cannot be opened is announced and
// the run goes on over the chosen target without a report.
void RunScan(ScanSession& session, ScanWindow& window);

// Takes a pending stop request and asks whether to abort. Returns 1 when it
// asked (or a stop was already agreed), else 0; callers read abortRequested.
int PollForAbort(ScanWindow& window);

// The end-of-scan alarm, rung by the window (ScanWindow::RingAlarm).
void SoundAlarm(ScanWindow& window);

// Leaves the results of a run: the report's separator, the path buffer back
// to the chosen target, the window idle.
void ResetAfterScan(ScanSession& session, ScanWindow& window);

}  // namespace zurn
