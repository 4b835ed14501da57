#pragma once
// What ties the main window to a scan session: the scan control and the
// dialogs behind the window's hooks, and the quiet single-file check.

#include <string>

#include "app/scan_main_window.h"
#include "scan/scan_session.h"

namespace zurn {

// Hooks that run RunScan, ResetAfterScan, the options and virus list dialogs,
// and close the report at the window's close. `window` is read when a hook
// runs, so it may be set after the window has been built with these hooks.
ScanWindowHooks SessionHooks(ScanSession& session, TScanWindow*& window);

// What a run tells besides its own lines: the host path of each listed file
// (tool tip, context menu), and a line and a report entry for each file or
// folder met but not checked. `window` is read when a file is told.
void ObserveScan(ScanSession& session, TScanWindow*& window);

// The folder named on the command line (relative to the current folder, or
// absolute) as the target the window shows; false when it has no drive path
// the target box can hold or it cannot be entered.
bool ShowStartFolder(TScanWindow& window, const std::string& folder);

// Quiet mode: the one file named on the command line, checked and treated
// through the window's quiet-mode dialogs; the window itself is never shown.
// The program's exit code, always 0.
int RunQuietCheck(ScanSession& session, TScanWindow& window, const std::string& file);

}  // namespace zurn
