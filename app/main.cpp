// wzurn: the desktop scanner.

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/scanner_app.h"

int main(int argc, char** argv) {
  // Answered before any window or database is touched: no display is needed.
  const zurn::WzurnCommandLine line = zurn::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
  switch (line.action) {
    case zurn::WzurnCommandLine::Action::Help:
      std::fputs(zurn::UsageText().c_str(), stdout);
      return 0;
    case zurn::WzurnCommandLine::Action::Version:
      std::puts("wzurn " ZURN_VERSION);
      return 0;
    case zurn::WzurnCommandLine::Action::Error:
      std::fprintf(stderr, "wzurn: %s\nTry 'wzurn --help' for more information.\n", line.message.c_str());
      return 2;
    default:
      break;
  }
  zurn::TScannerApp app(argc, argv);
  app.targetFolder = line.target;
  return app.Run();
}
