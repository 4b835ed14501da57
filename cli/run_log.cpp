#include "cli/run_log.h"

#include <cerrno>
#include <cstring>

namespace zurn {

bool RunLog::Open(const std::string& path, std::string& error) {
  if (!file_.Open(path, "we")) error = std::strerror(errno);
  return file_.IsOpen();
}

void RunLog::WriteLine(const std::string& line) {
  if (!file_.IsOpen() || file_.WriteError() != 0) return;
  file_.Write(line);
  file_.Write("\n");
}

void RunLog::Flush() {
  if (file_.WriteError() == 0) file_.Flush();
}

}  // namespace zurn
