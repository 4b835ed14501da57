// Times one scan through the desktop program's main window, offscreen and
// without a person: wzurn-scan-driver FOLDER [--full-report]. The folder is
// drive C:; the scan only reports (no removal, no report file). Prints the
// wall seconds of the scan and the counters. For bench/gui_vs_cli.sh only.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>
#include <cstring>

#include "app/scan_main_window.h"
#include "app/session_wiring.h"
#include "scan/startup.h"

namespace {

// The closing message box would wait for a click: it is printed instead.
class UnattendedWindow : public zurn::TScanWindow {
 public:
  using TScanWindow::TScanWindow;
  void ShowMessage(std::string_view, std::string_view text, zurn::MessageIcon) override {
    std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wzurn-scan-driver FOLDER [--full-report]\n");
    return 2;
  }
  QApplication app(argc, argv);
  zurn::ScanSession session(zurn::DosServices({{'C', argv[1]}}, 'C'));
  if (zurn::InitialiseOptions(session, QCoreApplication::applicationFilePath().toStdString()) !=
      zurn::StartupStatus::Ready) {
    std::fprintf(stderr, "%s\n", zurn::kDatabaseFailedText);
    return 2;
  }
  session.options.scanMode = 0;
  session.options.useOwnMask = 0;
  session.options.reportEnabled = 0;
  session.options.fullReport = argc > 2 && std::strcmp(argv[2], "--full-report") == 0 ? 1 : 0;

  zurn::TScanWindow* hooked = nullptr;
  UnattendedWindow window({session.options, session.startup, session.stats, session.runState, session.dos},
                          zurn::SessionHooks(session, hooked));
  hooked = &window;
  window.show();
  QApplication::processEvents();
  window.targetPathBox()->setText(QStringLiteral("C:\\"));

  QElapsedTimer timer;
  timer.start();
  window.Command(zurn::kCmdStartScan);
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  std::printf("%.3f\n", seconds);
  std::fprintf(stderr, "scanned %u infected %u lines %d\n", session.stats.filesScanned,
               session.stats.filesInfected, window.ResultLineCount());
  return 0;
}
