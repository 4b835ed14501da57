#pragma once
// The log of `zurn --log FILE`: UTF-8 text with LF line ends, the same lines
// as standard output (one per listed file, the errors, the summary) with
// paths made valid UTF-8 by escaping. The file is replaced at each run.

#include <string>

#include "platform/text_output_file.h"

namespace zurn {

class RunLog {
 public:
  // False, with the system's reason in `error`, when the file cannot be created.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return file_.IsOpen(); }
  // Lines after the first failure are dropped: the log is lost from there on.
  void WriteLine(const std::string& line);
  // Puts the buffered lines on disk, so that a failure shows before the end.
  void Flush();
  void Close() { file_.Close(); }
  // The reason (an errno value) of the first write, flush or close that
  // failed; 0 while every line reached the file.
  int WriteError() const { return file_.WriteError(); }

 private:
  TextOutputFile file_;
};

}  // namespace zurn
