#include "cli/run_log.h"

#include <cerrno>
#include <cstring>

namespace zurn {

RunLog::~RunLog() { Close(); }

bool RunLog::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "we");
  if (file_ == nullptr) error = std::strerror(errno);
  return file_ != nullptr;
}

void RunLog::NoteFailure() {
  if (writeErrno_ == 0) writeErrno_ = errno != 0 ? errno : EIO;
}

void RunLog::WriteLine(const std::string& line) {
  if (file_ == nullptr || writeErrno_ != 0) return;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF) {
    NoteFailure();
  }
}

void RunLog::Flush() {
  if (file_ != nullptr && writeErrno_ == 0 && std::fflush(file_) != 0) NoteFailure();
}

void RunLog::Close() {
  if (file_ == nullptr) return;
  Flush();
  if (std::fclose(file_) != 0) NoteFailure();
  file_ = nullptr;
}

}  // namespace zurn
