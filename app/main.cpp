// wzurn: the desktop scanner.

#include <cstdio>
#include <cstring>

#include "app/scanner_app.h"

int main(int argc, char** argv) {
  // Answered before any window or database is touched.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("wzurn " ZURN_VERSION);
    return 0;
  }
  zurn::TScannerApp app(argc, argv);
  return app.Run();
}
