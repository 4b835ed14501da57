// wzurn: the desktop scanner.

#include "app/scanner_app.h"

int main(int argc, char** argv) {
  zurn::TScannerApp app(argc, argv);
  return app.Run();
}
