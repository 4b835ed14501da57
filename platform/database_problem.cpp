#include "platform/database_problem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engine/cached_file.h"
#include "engine/database_diagnosis.h"
#include "platform/posix_file.h"

namespace zurn {

std::string DatabaseProblem(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  PosixFile file = PosixFile::Open(path, /*writable=*/false);
  if (!file.IsOpen()) return std::strerror(errno);
  CachedFile cached(&file);  // a few large reads instead of one per record
  return DiagnoseVirusDatabase(cached);
}

}  // namespace zurn
