#pragma once
// The plain-text report of scan runs: header, one entry per listed file under
// directory headers, interruption line, summary, separator. Every newline is
// written as CR LF. The file stays open from one run to the next.

#include <cstdint>
#include <ctime>
#include <string>

#include "engine/base/result_codes.h"
#include "platform/text_output_file.h"
#include "scan/scan_statistics.h"

namespace zurn {

class ReportFile {
 public:
  // Opens a host path: truncating, or appending.
  bool Open(const std::string& hostPath, bool append);
  void Close() { file_.Close(); }
  bool IsOpen() const { return file_.IsOpen(); }
  // The reason (an errno value) of the first write, flush or close that failed
  // since the last Open; 0 while everything reached the file. The run goes on
  // either way: the caller decides whether a lost report is worth saying.
  int WriteError() const { return file_.WriteError(); }

  // 1 when the next entry needs its directory's header first.
  uint16_t dirHeaderPending = 1;

  void WriteRunHeader(const std::tm& when, const std::string& fullPath);
  // pathBuffer: the run's path buffer (directory being scanned, '\', file name),
  // from which the directory header is taken.
  void WriteFileEntry(const std::string& pathBuffer, const std::string& path, bool virusFound,
                      const std::string& virusName, int8_t removalStatus, CheckResult result,
                      const std::string& inner = "");
  // An entry the run met but did not check: its whole host path, since it
  // may stand in a folder that has no header, and why.
  void WriteNotCheckedEntry(const std::string& hostPath, const std::string& reason);
  void WriteInterruption();
  void WriteSummary(const ScanStatistics& stats);
  void WriteRunSeparator();

 private:
  void Write(const std::string& text);  // newline -> CR LF
  TextOutputFile file_;
};

}  // namespace zurn
