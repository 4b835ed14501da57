/*
 * Chooses the virus database path: the one beside the program, else the install prefix's data
 * folder reached from the program's folder.
 */
#include <sys/stat.h>

#include "scan/startup.h"

#ifndef ZURN_DATA_DIR_FROM_PROGRAM
#define ZURN_DATA_DIR_FROM_PROGRAM "../share/zurn"
#endif

namespace zurn {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string DefaultDatabasePath(const std::string& programDirectory) {
  const std::string beside = programDirectory + "/" + kDatabaseFileName;
  if (IsRegularFile(beside)) return beside;
  // An installed program: the data folder of its install prefix.
  const std::string installed = programDirectory + "/" ZURN_DATA_DIR_FROM_PROGRAM "/" + kDatabaseFileName;
  if (IsRegularFile(installed)) return installed;
  // When neither file exists, the path beside the program is returned anyway.
  return beside;
}

}  // namespace zurn
