/*
 * Gives a program path's folder: "." with no slash, "/" when the only slash leads.
 */
#include "scan/startup.h"

namespace zurn {

std::string ProgramDirectory(const std::string& programPath) {
  const size_t slash = programPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return programPath.substr(0, slash);
}

}  // namespace zurn
