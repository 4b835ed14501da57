#include "app/scanner_app.h"

#include "app/app_resources.h"
#include "app/command_line.h"
#include "engine/virus_database.h"

#include <QMessageBox>

namespace zurn {

TScannerApp::TScannerApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("WZURN"));
  InitialiseAppResources();
  const std::vector<std::string> args(argv, argv + argc);
  session.startup.interactive = IsQuietModeCommandLine(args) ? 0 : 1;
  if (!session.startup.interactive) session.startup.quietVirusName = args[3];

  const std::string databasePath = (applicationDirPath() + QStringLiteral("/PXDRV1.OXD")).toStdString();
  if (LoadVirusDatabase(databasePath, session.virusTable) == -1) {
    if (session.startup.interactive) {
      QMessageBox::critical(nullptr, QString::fromLatin1(kErrorCaption),
                            QString::fromLatin1(kDatabaseFailureText));
    }
    session.startup.databaseFailed = 1;
  }
}

TScannerApp::~TScannerApp() = default;

int TScannerApp::Run() {
  if (session.startup.databaseFailed) return 0;
  window_ = std::make_unique<TScanWindow>(
      ScanWindowBindings{session.options, session.startup, session.stats, session.runState,
                         session.dos},
      hooks);
  window_->show();
  return exec();
}

}  // namespace zurn
