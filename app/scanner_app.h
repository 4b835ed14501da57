#pragma once
// TScannerApp: the application object of wzurn. Runs the shared start-up,
// plugs the scan control and the dialogs into the main window, and runs either
// the window or the quiet single-file check.

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/scan_main_window.h"
#include "app/session_wiring.h"
#include "scan/scan_session.h"

namespace zurn {

inline constexpr const char* kDatabaseFailureText = "ZURN can not load virus tables!";
inline constexpr const char* kErrorCaption = "Quornell Pelidrax ZURN";

class TScannerApp : public QApplication {
  Q_OBJECT
 public:
  // The shared start-up: defaults, paths next to the program, virus database,
  // settings. When the database fails, the interactive run says so and the
  // program shows no window.
  TScannerApp(int& argc, char** argv);
  ~TScannerApp() override;

  // No window at all when the database failed; the quiet check; or the main
  // window until it closes. The exit code.
  int Run();

  // The host's drives: C: is "/", current at start-up.
  ScanSession session{DosServices::HostDefault()};

  TScanWindow* window() const { return window_.get(); }

  // The folder given on the command line ("" when none): the browser opens on it.
  std::string targetFolder;

 private:
  std::string quietFile_;
  TScanWindow* windowForHooks_ = nullptr;
  std::unique_ptr<TScanWindow> window_;
};

}  // namespace zurn
