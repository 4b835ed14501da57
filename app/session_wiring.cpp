/*
 * Connects a scan session to the main window and serves the command-line start paths. SessionHooks
 * gives the window its scan, reset, options, virus-list and closing actions, and ObserveScan lets
 * the session report checked and skipped files back to the window and the report. Both capture the
 * session and the window pointer by reference, so the pointer is read each time a hook or observer
 * runs. ShowStartFolder and RunQuietCheck handle the start folder and quiet-mode file named on the
 * command line.
 */
#include "app/session_wiring.h"

#include <QPushButton>
#include <filesystem>

#include "app/options_dialog.h"
#include "app/path_panel.h"
#include "app/target_browser.h"
#include "app/virus_list_dialog.h"
#include "scan/check_and_cure.h"
#include "scan/scan_run.h"
#include "scan/upper_case.h"

namespace zurn {

ScanWindowHooks SessionHooks(ScanSession& session, TScanWindow*& window) {
  ScanWindowHooks hooks;
  hooks.startScan = [&session, &window] { RunScan(session, *window); };
  hooks.resetAfterScan = [&session, &window] { ResetAfterScan(session, *window); };
  // Once the modal options dialog returns, the path panel is repainted and the Start button gets
  // the focus back.
  hooks.openOptions = [&session, &window] {
    TOptionsDialog dialog(session, window);
    dialog.exec();
    window->pathPanel()->update();
    window->startButton()->setFocus();
  };
  hooks.openVirusList = [&session, &window] {
    TVirusListDialog dialog(session.virusTable, window);
    dialog.exec();
  };
  hooks.closing = [&session] {
    // The report is closed only when reporting is on and a report is actually open.
    if (session.options.reportEnabled != 0 && session.report.IsOpen()) session.report.Close();
  };
  return hooks;
}

void ObserveScan(ScanSession& session, TScanWindow*& window) {
  session.onFileChecked = [&window](const FileOutcome& outcome) {
    // Nothing is attached for unlisted files, before the window exists, or when no host path is
    // known.
    if (!outcome.listed || window == nullptr || outcome.hostPath.empty()) return;
    // Infected files get 2 and clean ones get 1.
    window->AttachHostPath(outcome.virusFound ? 2 : 1, outcome.hostPath);
  };
  session.onNotChecked = [&session, &window](const NotCheckedEntry& entry) {
    if (window != nullptr) {
      // The name as the list shows a checked file's; the tool tip has the whole path.
      const size_t slash = entry.path.find_last_of('/');
      // For "/home/a/x.doc" the name is "x.doc", and the line reads " X.DOC\t - Not checked: "
      // followed by the reason.
      const std::string name = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
      window->AppendResultLine(" " + ToUpperAscii(name) + "\t - Not checked: " + entry.reason);
      window->AttachHostPath(1, entry.path);
    }
    if (session.options.reportEnabled != 0 && session.report.IsOpen()) {
      session.report.WriteNotCheckedEntry(entry.path, entry.reason);
    }
  };
}

bool ShowStartFolder(TScanWindow& window, const std::string& folder) {
  std::error_code error;
  // Relative names resolve against the current folder: "docs/../work/" from "/home/a" gives
  // "/home/a/work/". Any error ends with false.
  std::string host = std::filesystem::absolute(folder, error).lexically_normal().string();
  if (error) return false;
  // The trailing slash is cut, giving "/home/a/work", but a bare "/" is kept.
  if (host.size() > 1 && host.ends_with('/')) host.pop_back();
  return window.targetBrowser()->ShowHostFolder(host);
}

int RunQuietCheck(ScanSession& session, TScanWindow& window, const std::string& file) {
  // Falls back to the name as given when it has no host path.
  window.dialogHostPath = session.dos.ToHostPath(file).value_or(file);
  CheckAndCureFile(session, window, file);
  return 0;
}

}  // namespace zurn
