#include "cli/run_log.h"

#include <cerrno>
#include <cstring>

namespace zurn {

RunLog::~RunLog() {
  std::string ignored;
  Close(ignored);
}

bool RunLog::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "we");
  if (file_ == nullptr) error = std::strerror(errno);
  return file_ != nullptr;
}

void RunLog::WriteLine(const std::string& line) {
  if (file_ == nullptr || writeErrno_ != 0) return;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF) {
    writeErrno_ = errno != 0 ? errno : EIO;
  }
}

bool RunLog::Close(std::string& error) {
  if (file_ == nullptr) return true;
  if (std::fflush(file_) != 0 && writeErrno_ == 0) writeErrno_ = errno;
  if (std::fclose(file_) != 0 && writeErrno_ == 0) writeErrno_ = errno;
  file_ = nullptr;
  if (writeErrno_ != 0) error = std::strerror(writeErrno_);
  return writeErrno_ == 0;
}

}  // namespace zurn
