#pragma once
// TScannerApp: the application object of wzurn. Holds the session data the
// window works on and creates the main window unless the start-up failed.

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/scan_main_window.h"
#include "scan/scan_session.h"

namespace zurn {

inline constexpr const char* kDatabaseFailureText = "ZURN can not load virus tables!";
inline constexpr const char* kErrorCaption = "Quornell Pelidrax ZURN";

class TScannerApp : public QApplication {
  Q_OBJECT
 public:
  // Loads the virus database "PXDRV1.OXD" from the program's folder; when that
  // fails, the interactive run says so and the program shows no window.
  TScannerApp(int& argc, char** argv);
  ~TScannerApp() override;

  // Runs the program: no window at all when the database failed, otherwise
  // the main window until it closes. The exit code.
  int Run();

  // The host's drives: C: is "/", current at start-up.
  ScanSession session{DosServices::HostDefault()};
  ScanWindowHooks hooks;

  TScanWindow* window() const { return window_.get(); }

 private:
  std::unique_ptr<TScanWindow> window_;
};

}  // namespace zurn
