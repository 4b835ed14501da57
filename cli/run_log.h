#pragma once
// The log of `zurn --log FILE`: UTF-8 text with LF line ends, the same lines
// as standard output (one per listed file, the errors, the summary) with
// paths made valid UTF-8 by escaping. The file is replaced at each run.

#include <cstdio>
#include <string>

namespace zurn {

class RunLog {
 public:
  RunLog() = default;
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // False, with the system's reason in `error`, when the file cannot be created.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return file_ != nullptr; }
  void WriteLine(const std::string& line);
  // False, with the reason, when a line could not be written or the file not closed.
  bool Close(std::string& error);

 private:
  std::FILE* file_ = nullptr;
  int writeErrno_ = 0;
};

}  // namespace zurn
