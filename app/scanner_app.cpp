/*
 * Creates the Qt application, runs the shared start-up into session and reads quiet or interactive
 * mode from the command line. Run then builds the main window bound to the session's data and
 * either returns the quiet check's result, or opens the start folder, shows the window and runs
 * the event loop until it closes.
 */
#include "app/scanner_app.h"

#include <QMessageBox>
#include <cstdio>

#include "app/app_resources.h"
#include "app/command_line.h"
#include "scan/startup.h"

namespace zurn {

TScannerApp::TScannerApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("WZURN"));
  InitialiseAppResources();
  const std::vector<std::string> args(argv, argv + argc);
  const bool quiet = IsQuietModeCommandLine(args);
  // A failed start-up shows a message only outside quiet mode; construction goes on, and Run
  // returns 0 when databaseFailed is set.
  if (InitialiseOptions(session, applicationFilePath().toStdString()) != StartupStatus::Ready) {
    if (!quiet) {
      QMessageBox::critical(nullptr, QString::fromLatin1(kErrorCaption),
                            QString::fromLatin1(kDatabaseFailureText));
    }
  }
  session.startup.interactive = quiet ? 0 : 1;
  if (quiet) {
    quietFile_ = args[2];
    session.startup.quietVirusName = args[3];
  }
}

TScannerApp::~TScannerApp() = default;

int TScannerApp::Run() {
  if (session.startup.databaseFailed) return 0;
  window_ = std::make_unique<TScanWindow>(
      ScanWindowBindings{session.options, session.startup, session.stats, session.runState,
                         session.dos},
      SessionHooks(session, windowForHooks_));
  windowForHooks_ = window_.get();
  if (session.startup.interactive == 0) return RunQuietCheck(session, *window_, quietFile_);
  ObserveScan(session, windowForHooks_);
  if (!targetFolder.empty()) {
    if (!ShowStartFolder(*window_, targetFolder)) {
      std::fprintf(stderr, "wzurn: %s: the folder can not be opened\n", targetFolder.c_str());
      return 2;
    }
  }
  window_->show();
  return exec();
}

}  // namespace zurn
