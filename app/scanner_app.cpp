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
  startup.interactive = IsQuietModeCommandLine(args) ? 0 : 1;
  if (!startup.interactive) startup.quietVirusName = args[3];

  const std::string databasePath = (applicationDirPath() + QStringLiteral("/PXDRV1.OXD")).toStdString();
  if (LoadVirusDatabase(databasePath, virusTable) == -1) {
    if (startup.interactive) {
      QMessageBox::critical(nullptr, QString::fromLatin1(kErrorCaption),
                            QString::fromLatin1(kDatabaseFailureText));
    }
    startup.databaseFailed = 1;
  }
}

TScannerApp::~TScannerApp() = default;

int TScannerApp::Run() {
  if (startup.databaseFailed) return 0;
  window_ = std::make_unique<TScanWindow>(ScanWindowBindings{options, startup, stats, runState}, hooks);
  window_->show();
  return exec();
}

}  // namespace zurn
