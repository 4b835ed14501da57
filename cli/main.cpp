// zurn: the terminal front end on the scan control. Directories are scanned by
// the scan run (walk, masks, order); a file named on the command line is
// checked by the per-file check whatever its name.

#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/json_lines.h"
#include "cli/terminal_scan_window.h"
#include "scan/check_and_cure.h"
#include "scan/option_checks.h"
#include "scan/scan_run.h"
#include "scan/startup.h"

namespace fs = std::filesystem;
using namespace zurn;

namespace {

constexpr int kExitClean = 0;
constexpr int kExitVirus = 1;
constexpr int kExitError = 2;

void OnInterrupt(int) { TerminalScanWindow::stopRequested = true; }

std::string ProgramPath(const char* argv0) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : self.string();
}

void Add(ScanStatistics& totals, const ScanStatistics& run) {
  totals.filesScanned += run.filesScanned;
  totals.filesInfected += run.filesInfected;
  totals.filesRemoved += run.filesRemoved;
}

// A file named on the command line: checked in its own directory, as the walk
// would, with a report header and summary of its own when a report is wanted.
// False when the file could not be opened (the per-file check skips it unseen).
bool CheckNamedFile(ScanSession& session, TerminalScanWindow& window, const std::string& dosDirectory,
                    const std::string& name) {
  DosServices& dos = session.dos;
  const int drive = dosDirectory[0] - 'A';
  dos.SelectDrive(drive);
  const std::string saved = "\\" + dos.CurrentDirectory(drive).value_or("");
  dos.ChangeDirectory(dosDirectory.substr(2));
  session.stats = {};
  session.runState.pathBuffer = dosDirectory + (dosDirectory.ends_with('\\') ? "" : "\\") + name;
  if (session.options.reportEnabled != 0 && !session.report.IsOpen()) {
    if (auto host = dos.ToHostPath(session.options.reportPath, true)) session.report.Open(*host, false);
  }
  const bool report = session.options.reportEnabled != 0 && session.report.IsOpen();
  if (report) {
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    session.report.WriteRunHeader(when, session.runState.pathBuffer);
    session.report.dirHeaderPending = 1;
  }
  CheckAndCureFile(session, window, name);
  if (report) {
    session.report.WriteSummary(session.stats);
    session.report.WriteRunSeparator();
  }
  dos.ChangeDirectory(saved);
  dos.SelectDrive(session.runState.startDrive);
  return session.stats.filesScanned != 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zurn: finds and removes macro viruses in Word and Excel documents"};
  std::string mode = "scan";
  std::string mask;
  std::string reportFile;
  std::string database;
  bool fullReport = false;
  bool json = false;
  bool noVbaSearch = false;
  std::vector<std::string> paths;
  app.add_option("--mode", mode, "scan: only report; ask: ask before removing; remove: remove always")
      ->check(CLI::IsMember({"scan", "ask", "remove"}));
  app.add_option("--mask", mask, "one file mask instead of *.DO? and *.XL? (e.g. *.DOC)");
  app.add_option("--report", reportFile, "write a report file");
  app.add_flag("--full-report", fullReport, "list and report every file, not only viruses");
  app.add_flag("--json", json, "one JSON object per listed file and a summary");
  app.add_flag("--no-vba-search", noVbaSearch,
               "do not search VBA projects by their published layout (only the classic checks)");
  app.add_option("--database", database, "virus database (default: PXDRV1.OXD next to the program)");
  app.add_option("PATH", paths, "directories to scan and files to check")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitClean : kExitError;
  }

  const int scanMode = mode == "remove" ? 2 : mode == "ask" ? 1 : 0;
  if (scanMode == 1 && isatty(STDIN_FILENO) != 1) {
    std::cerr << "zurn: --mode ask needs a terminal on standard input to ask\n";
    return kExitError;
  }

  ScanSession session(DosServices::HostDefault());
  if (InitialiseOptions(session, ProgramPath(argv[0]), database) != StartupStatus::Ready) {
    std::cerr << kDatabaseFailedText << '\n';
    return kExitError;
  }
  if (noVbaSearch) session.engine = RealDocumentEngine(ProjectSearch::Off);
  // The command line alone decides; the desktop program's saved settings do not apply.
  ScanOptions& options = session.options;
  options.scanMode = static_cast<uint8_t>(scanMode);
  options.fullReport = fullReport ? 1 : 0;
  options.useOwnMask = 0;
  if (!mask.empty()) {
    if (!IsValidMask(mask)) {
      std::cerr << "zurn: The filename mask is invalid.\n You can write only one filename mask.\n";
      return kExitError;
    }
    options.useOwnMask = 1;
    options.ownMask = mask;
  }
  options.reportEnabled = 0;
  if (!reportFile.empty()) {
    const auto dosReport = session.dos.ToDosPath(fs::absolute(reportFile).lexically_normal().string());
    if (!dosReport) {
      std::cerr << "zurn: The path for report file\n or/and filename is invalid.\n";
      return kExitError;
    }
    options.reportEnabled = 1;
    options.reportPath = *dosReport;
  }

  // Every target must exist before anything is scanned.
  struct Target {
    std::string hostPath;
    bool directory;
  };
  std::vector<Target> targets;
  for (const std::string& p : paths) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (ec || !fs::exists(st) || !(fs::is_directory(st) || fs::is_regular_file(st))) {
      std::cerr << "zurn: " << p << ": no such file or directory\n";
      return kExitError;
    }
    targets.push_back({fs::absolute(p).lexically_normal().string(), fs::is_directory(st)});
  }

  TerminalScanWindow window(session, json);
  if (json) {
    session.onFileChecked = [](const FileOutcome& o) {
      if (o.listed) std::cout << FileOutcomeJson(o) << '\n' << std::flush;
    };
  }
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  ScanStatistics totals;
  bool interrupted = false;
  // A target named on the command line that could not be checked: never a clean result.
  bool failed = false;
  const auto cannotOpen = [&failed](const std::string& hostPath) {
    std::cerr << "zurn: " << hostPath << ": can not be opened\n";
    failed = true;
  };
  for (const Target& t : targets) {
    std::string host = t.hostPath;
    if (host.size() > 1 && host.ends_with('/')) host.pop_back();
    if (t.directory) {
      const auto dos = session.dos.ToDosPath(host);
      if (!dos) {
        cannotOpen(host);
        continue;
      }
      session.runState.pathBuffer = *dos;
      session.startup.targetPath = *dos + kTargetSuffix;
      RunScan(session, window);
      interrupted = window.abortRequested != 0;
      Add(totals, session.stats);
      ResetAfterScan(session, window);
    } else {
      const fs::path file(host);
      const auto dosDirectory = session.dos.ToDosPath(file.parent_path().string());
      if (dosDirectory && CheckNamedFile(session, window, *dosDirectory, file.filename().string())) {
        Add(totals, session.stats);
      } else {
        cannotOpen(host);
      }
      interrupted = TerminalScanWindow::stopRequested.exchange(false);
    }
    if (interrupted) break;
  }
  session.report.Close();

  if (json) {
    std::cout << SummaryJson(totals, interrupted) << '\n';
  } else {
    std::cout << "Files scanned: " << totals.filesScanned << "\nInfected     : " << totals.filesInfected
              << "\nVirus removed: " << totals.filesRemoved << '\n';
  }
  if (totals.filesInfected != 0) return kExitVirus;
  return failed ? kExitError : kExitClean;
}
