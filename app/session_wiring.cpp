#include "app/session_wiring.h"

#include <QPushButton>

#include "app/options_dialog.h"
#include "app/path_panel.h"
#include "app/virus_list_dialog.h"
#include "scan/check_and_cure.h"
#include "scan/scan_run.h"

namespace zurn {

ScanWindowHooks SessionHooks(ScanSession& session, TScanWindow*& window) {
  ScanWindowHooks hooks;
  hooks.startScan = [&session, &window] { RunScan(session, *window); };
  hooks.resetAfterScan = [&session, &window] { ResetAfterScan(session, *window); };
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
    if (session.options.reportEnabled != 0 && session.report.IsOpen()) session.report.Close();
  };
  return hooks;
}

int RunQuietCheck(ScanSession& session, TScanWindow& window, const std::string& file) {
  CheckAndCureFile(session, window, file);
  return 0;
}

}  // namespace zurn
