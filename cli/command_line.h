#pragma once
// The command line of zurn: its options, their help text and the checks that
// need nothing but the command line itself.

#include <optional>
#include <string>
#include <vector>

#include "engine/containers/container_budget.h"
#include "scan/scan_options.h"

namespace zurn {

inline constexpr int kExitClean = 0;
inline constexpr int kExitVirus = 1;
inline constexpr int kExitError = 2;
inline constexpr int kExitInterrupted = 130;  // as a shell reports a command ended by Ctrl-C

struct CommandLine {
  std::string mode = "scan";
  ScanMode scanMode = kScanOnly;
  std::string mask;
  std::string reportFile;
  std::string logFile;
  std::string database;
  std::string filesFrom;
  bool nulSeparated = false;
  std::string backup;
  bool fullReport = false;
  bool json = false;
  bool quiet = false;
  bool noVbaSearch = false;
  unsigned jobs = 1;
  bool skipHidden = false;
  bool followSymlinks = false;
  bool bell = false;
  bool listTargets = false;  // check nothing: list what a run would check
  bool batchMarks = false;   // an empty list entry ends a batch (--json --files-from)
  bool byContent = false;    // listed files too are checked only when their first bytes show a document
  bool maskIsGlob = false;   // the mask is a Unix glob, not a DOS mask
  std::vector<std::string> excludes;     // globs of files not to check
  std::vector<std::string> excludeDirs;  // globs of folders not to enter
  containers::ContainerLimits containerLimits;
  std::vector<std::string> paths;
  std::vector<std::string> arguments;  // as given, the program's name first (for the log)
};

// Parses and checks `argv`. nullopt when the run ends here (help, version or
// an error, said on standard output or standard error); `exitStatus` then
// holds the status to end with.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, int& exitStatus);

}  // namespace zurn
