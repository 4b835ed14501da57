#pragma once
// The log of `zurn --log FILE`: UTF-8 text with LF line ends, the same lines
// as standard output (one per listed file, the errors, the summary) with
// paths made valid UTF-8 by escaping. Each run appends to the file: a header
// (when, which version, the command line, the database), its lines, its
// summary, so a log kept by a scheduled job holds every run.

#include <ctime>
#include <string>
#include <vector>

#include "platform/text_output_file.h"

namespace zurn {

class RunLog {
 public:
  // Opens the file for appending, creating it when missing. False, with the
  // system's reason in `error`, when it cannot be.
  bool Open(const std::string& path, std::string& error);
  // The lines that open a run's part of the log.
  void WriteRunHeader(const std::tm& when, const std::string& version, const std::vector<std::string>& arguments,
                      const std::string& databasePath, size_t databaseRecords);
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
