/*
 * Recognizes the quiet command line, "/Q_" as first argument with at least three more, and gives a
 * program path's folder, "." without a slash.
 */
#include <cstring>

#include "scan/startup.h"

namespace zurn {

bool IsQuietCommandLine(int argc, const char* const* argv) {
  return argc >= 4 && argv != nullptr && argv[1] != nullptr && std::strcmp(argv[1], "/Q_") == 0;
}

std::string ProgramDirectory(const std::string& programPath) {
  const size_t slash = programPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return programPath.substr(0, slash);
}

}  // namespace zurn
