#include "scan/database_problem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/io/cached_file.h"
#include "engine/signatures/database_diagnosis.h"
#include "engine/signatures/virus_database.h"
#include "platform/posix_file.h"

namespace zurn {
namespace {

// Opens the database file and judges it through `cached`, which then holds
// what it read. "" when it can be used.
std::string Judge(const std::string& path, std::unique_ptr<PosixFile>& file, CachedFile& cached) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  PosixFile opened = PosixFile::Open(path, /*writable=*/false);
  if (!opened.IsOpen()) return std::strerror(errno);
  file = std::make_unique<PosixFile>(std::move(opened));
  cached.Attach(file.get());  // a few large reads instead of one per record
  return DiagnoseVirusDatabase(cached);
}

}  // namespace

std::string DatabaseProblem(const std::string& path) {
  std::unique_ptr<PosixFile> file;
  CachedFile cached;
  return Judge(path, file, cached);
}

std::string LoadUsableDatabase(const std::string& path, VirusTable& table) {
  table.records.clear();
  std::unique_ptr<PosixFile> file;
  CachedFile cached;
  std::string problem = Judge(path, file, cached);
  // The records are loaded from the bytes just judged: one read of the file.
  if (problem.empty() && (!cached.Seek(0) || LoadVirusDatabase(cached, table) != 0)) problem = "cannot be loaded";
  return problem;
}

}  // namespace zurn
