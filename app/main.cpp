// wzurn: the desktop scanner.

#include <QMessageBox>

#include "app/scanner_app.h"

int main(int argc, char** argv) {
  zurn::TScannerApp app(argc, argv);
  // Until the shared start-up lands, the target starts at the root of drive C:,
  // the start-up drive of the default drive map.
  app.session.runState.pathBuffer = "C:\\";
  app.session.startup.targetPath = app.session.runState.pathBuffer + zurn::kTargetSuffix;
  if (app.session.startup.databaseFailed) return 0;
  if (!app.session.startup.interactive) {
    // Quiet mode: the single-file check is not wired in yet; end as it would, with code 0.
    return 0;
  }
  return app.Run();
}
