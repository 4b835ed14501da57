// zurn: the terminal front end on the scan control. Directories are scanned by
// the scan run (walk, masks, order); a file named on the command line or in a
// --files-from list is checked by the per-file check whatever its name.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/container_limit_options.h"
#include "cli/file_list.h"
#include "cli/json_lines.h"
#include "cli/run_log.h"
#include "cli/terminal_scan_window.h"
#include "cli/text_lines.h"
#include "platform/available_cores.h"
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
constexpr int kExitInterrupted = 130;  // as a shell reports a command ended by Ctrl-C

constexpr const char* kHelpFooter = R"(
Targets: a directory is scanned with its subdirectories; a file named on the
command line or in a --files-from list is checked whatever its name.

Which files: by default every regular file of a folder is looked at, and
those whose first bytes show a document or a container (OLE2, zip and Office
Open XML packages, and the other kinds the engine reads) are checked,
whatever their names; the summary counts both. Inside containers every
document is checked on its own, nested ones too; a virus there is named with
its place (the fifth column, 'in word/vbaProject.bin'). A package's
vbaProject.bin is cured by rewriting the package; a virus in any other
container is non_removable and nothing is written.

--mask restricts a folder scan by name instead, without regard to case. A
DOS-style mask ('*' any run of characters, '?' one character or none at the
end of the name or the extension, at most 8 characters before the last dot
and 3 after it) keeps its DOS meaning; any other mask is a Unix glob
('*.docm', '*.[dx]l?m'). Quote it, so that the shell does not expand it.

Output: one line per listed file (infected files; every file with
--full-report), four columns separated by a tab: path, result (infected,
clean, no_macros, not_compound, password_protected, file_error), virus name
and action (removed, not_removed, non_removable, write_protected); '-' where
there is none; a fifth, 'in PLACE', when the virus lies inside a container. In a path, a backslash is doubled and a control character is
written as \xHH. A summary over all targets follows. Errors go to standard
error. With --json: JSON lines as described in the JSON lines document.

Exit status: 0 no virus found, 1 a virus found, 2 an error or a file that
could not be checked (and no virus found), 130 the scan was interrupted.)";

// Written to by the interrupt handler, so that a wait for the --files-from
// list ends at once (whichever thread the signal reaches).
int interruptWakeWrite = -1;

void OnInterrupt(int) {
  TerminalScanWindow::stopRequested = true;
  const int saved = errno;
  if (interruptWakeWrite >= 0 && write(interruptWakeWrite, "!", 1) < 0) {
    // A full pipe already holds a wake-up.
  }
  errno = saved;
}

std::string ProgramPath(const char* argv0) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : self.string();
}

void Add(ScanStatistics& totals, const ScanStatistics& run) {
  totals.filesScanned += run.filesScanned;
  totals.filesInfected += run.filesInfected;
  totals.filesRemoved += run.filesRemoved;
  totals.notChecked += run.notChecked;
  totals.filesLookedAt += run.filesLookedAt;
}

std::string HostAbsolute(const std::string& path) {
  std::string host = fs::absolute(path).lexically_normal().string();
  if (host.size() > 1 && host.ends_with('/')) host.pop_back();
  return host;
}

// A file named on the command line: checked in its own directory, as the walk
// would, with a report header and summary of its own when a report is wanted.
// False when the file could not be opened (the per-file check skips it unseen).
bool CheckNamedFile(ScanSession& session, TerminalScanWindow& window, const std::string& dosDirectory,
                    const std::string& hostFile, bool byContent) {
  // The file is opened by its host name relative to its folder's handle, so a
  // name the DOS view cannot address (a backslash in it) is still checked.
  const fs::path file(hostFile);
  const std::string name = file.filename().string();
  const DirectoryHandle folder = DirectoryHandle::OpenPath(file.parent_path().string());
  DosServices& dos = session.dos;
  const int drive = dosDirectory[0] - 'A';
  dos.SelectDrive(drive);
  const std::string saved = "\\" + dos.CurrentDirectory(drive).value_or("");
  dos.ChangeDirectory(dosDirectory.substr(2));
  session.stats = {};
  session.runState.pathBuffer = dosDirectory + (dosDirectory.ends_with('\\') ? "" : "\\") + name;
  const bool report = session.options.reportEnabled != 0 && session.report.IsOpen();
  if (report) {
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    session.report.WriteRunHeader(when, session.runState.pathBuffer);
    session.report.dirHeaderPending = 1;
  }
  window.RepaintPathPanel();
  FileToCheck target;
  target.directory = &folder;
  target.name = name;
  target.hostPath = hostFile;
  target.byContent = byContent;
  if (byContent) ++session.stats.filesLookedAt;
  CheckAndCureFileAt(session, window, target);
  if (report) {
    session.report.WriteSummary(session.stats);
    session.report.WriteRunSeparator();
  }
  dos.ChangeDirectory(saved);
  dos.SelectDrive(session.runState.startDrive);
  return session.stats.filesScanned != 0 || session.stats.notChecked != 0 || session.stats.filesLookedAt != 0;
}

// --list-targets: the walk hands over each file it would check instead of
// checking it. Each one is an entry of the output list, ended by `separator`,
// so that `--files-from` (with -0 for NUL) reads the list back.
void ListTargetsInstead(ScanSession& session, char separator) {
  session.jobs = 1;
  session.onTarget = [separator](const std::string& hostPath) { std::cout << hostPath << separator; };
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zurn " ZURN_VERSION ": finds and removes macro viruses in Word and Excel documents", "zurn"};
  app.set_version_flag("--version", "zurn " ZURN_VERSION);
  app.footer(kHelpFooter);
  std::string mode = "scan";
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
  bool listByContent = false;
  bool listTargets = false;
  bool batchMarks = false;
  unsigned jobs = AvailableCores();
  std::vector<std::string> paths;
  app.add_option("--mode", mode, "scan: only report; ask: ask before removing; remove: remove always")
      ->check(CLI::IsMember({"scan", "ask", "remove"}));
  app.add_option("--mask", mask, "check only the files of this name mask in folders, quoted: --mask '*.docm'");
  app.add_option("--files-from", filesFrom, "check exactly the files listed in FILE, one per line ('-': standard input)")
      ->type_name("FILE");
  app.add_flag("--by-content", listByContent,
               "without --mask, a file of the --files-from list is checked only when its first bytes show a "
               "document or container, as in a folder scan; the others are only looked at");
  app.add_flag("-0,--null", nulSeparated, "entries of the --files-from list end with a NUL byte, not a newline");
  app.add_option("--report", reportFile, "write the report file (the desktop program's form) to FILE")
      ->type_name("FILE");
  app.add_option("--log", logFile, "write the output lines and the summary to FILE (UTF-8)")->type_name("FILE");
  app.add_flag("--full-report", fullReport, "list and report every file, not only viruses");
  app.add_flag("--json", json, "JSON lines on standard output instead of text");
  app.add_flag("-q,--quiet", quiet, "print only infected files and errors: no summary, no progress");
  app.add_option("--jobs", jobs, "files checked at once (default: the number of cores; --mode ask checks one by one)")
      ->check(CLI::Range(1u, 1024u));
  app.add_option("--database", database, "virus database (default: PXDRV1.OXD next to the program, else in "
                                         "the data folder of the installation)")
      ->type_name("FILE");
  app.add_option("--backup", backup,
                 "before a document is first written, copy it to this folder (keeping its path below the "
                 "scanned folder; existing copies are never overwritten)")
      ->type_name("DIR");
  app.add_flag("--no-vba-search", noVbaSearch,
               "do not search VBA projects by their published layout (only the classic checks)");
  app.add_flag("--list-targets", listTargets,
               "check nothing: list the files a run would check, one per line (NUL-ended with -0), and "
               "say what it would not check");
  app.add_flag("--batch-marks", batchMarks,
               "with --json and --files-from: an empty entry in the list ends a batch, answered by a "
               "batch_end record once every file before it is done");
  containers::ContainerLimits containerLimits;
  AddContainerLimitOptions(app, containerLimits);
  app.add_option("PATH", paths, "directories to scan and files to check");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitClean : kExitError;
  }
  const auto startTime = std::chrono::steady_clock::now();

  if (paths.empty() && filesFrom.empty()) {
    std::cerr << "zurn: PATH or --files-from is required\nRun with --help for more information.\n";
    return kExitError;
  }
  if (batchMarks && (!json || filesFrom.empty())) {
    std::cerr << "zurn: --batch-marks needs --json and --files-from\n";
    return kExitError;
  }
  const int scanMode = listTargets ? 0 : mode == "remove" ? 2 : mode == "ask" ? 1 : 0;
  if (scanMode == 1 && (isatty(STDIN_FILENO) != 1 || filesFrom == "-")) {
    std::cerr << "zurn: --mode ask needs a terminal on standard input to ask\n";
    return kExitError;
  }
  // A mask the desktop program would take keeps its DOS meaning; any other
  // becomes a Unix glob (four-letter extensions, character classes).
  bool maskIsGlob = false;
  if (!mask.empty()) {
    std::string dosMask = mask;
    if (IsValidMask(dosMask)) {
      mask = dosMask;
    } else if (IsValidGlobMask(mask)) {
      maskIsGlob = true;
    } else {
      std::cerr << "zurn: The filename mask is invalid.\n You can write only one filename mask.\n";
      return kExitError;
    }
  }

  const std::string programPath = ProgramPath(argv[0]);
  const std::string databasePath =
      database.empty() ? DefaultDatabasePath(ProgramDirectory(programPath)) : database;
  ScanSession session(DosServices::HostDefault());
  // Host paths are taken exactly as given: a name differing only in case is another file.
  session.dos.SetCaseFallback(false);
  if (InitialiseOptions(session, programPath, databasePath) != StartupStatus::Ready) {
    std::string reason = DatabaseProblem(databasePath);
    if (reason.empty()) reason = "cannot be loaded";
    std::cerr << "zurn: " << databasePath << ": can not load the virus database: " << reason << '\n';
    return kExitError;
  }
  if (noVbaSearch) session.engine = RealDocumentEngine(ProjectSearch::Off);
  // The command line alone decides; the desktop program's saved settings do not apply.
  ScanOptions& options = session.options;
  options.scanMode = static_cast<uint8_t>(scanMode);
  session.jobs = jobs;
  options.fullReport = fullReport ? 1 : 0;
  options.containerLimits = containerLimits;
  options.useOwnMask = mask.empty() ? 0 : 1;
  if (!mask.empty()) options.ownMask = mask;
  options.ownMaskIsGlob = maskIsGlob ? 1 : 0;
  // Without a mask, folders are checked by content: every file whose first
  // bytes show a document or container, whatever its name.
  session.typeByContent = mask.empty();
  if (!backup.empty()) session.backupDirectory = HostAbsolute(backup);
  const char listSeparator = nulSeparated ? '\0' : '\n';
  if (listTargets) ListTargetsInstead(session, listSeparator);

  // From here on Ctrl-C asks the run to stop, also while the list is awaited.
  int interruptWake[2] = {-1, -1};
  if (pipe2(interruptWake, O_CLOEXEC | O_NONBLOCK) == 0) interruptWakeWrite = interruptWake[1];
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  // The list is opened now, so that one that cannot be read stops the run
  // before anything is checked; its entries are read as they are checked.
  const std::string listName = filesFrom == "-" ? "standard input" : filesFrom;
  FileListReader list(nulSeparated ? '\0' : '\n', TerminalScanWindow::stopRequested, interruptWake[0]);
  if (!filesFrom.empty()) {
    std::string error;
    if (!list.Open(filesFrom, error)) {
      if (TerminalScanWindow::stopRequested) return kExitInterrupted;  // while a FIFO waited for its writer
      std::cerr << "zurn: " << listName << ": " << error << '\n';
      return kExitError;
    }
  }

  // The report and the log open before anything is scanned: a run that cannot
  // keep its record does not start.
  options.reportEnabled = 0;
  if (!reportFile.empty()) {
    if (!session.report.Open(HostAbsolute(reportFile), /*append=*/false)) {
      std::cerr << "zurn: " << reportFile << ": can not open the report file: " << std::strerror(errno) << '\n';
      return kExitError;
    }
    options.reportEnabled = 1;
  }
  RunLog log;
  if (!logFile.empty()) {
    std::string error;
    if (!log.Open(logFile, error)) {
      std::cerr << "zurn: " << logFile << ": can not open the log file: " << error << '\n';
      return kExitError;
    }
  }

  TerminalScanWindow window(session, /*showProgress=*/!quiet && !json && !listTargets);
  RunSummary summary;
  const auto printError = [&](const std::string& line) {
    window.PrintError(line);
    log.WriteLine(line);
  };
  // A report or log that stops taking text (a full disk, a failing device)
  // is said once and counted as an error; the scan goes on, its results are
  // still shown.
  bool reportFailureSaid = false;
  bool logFailureSaid = false;
  const auto sayRecordFailures = [&] {
    const auto say = [&](bool& said, int error, const std::string& path, const char* what) {
      if (said || error == 0) return;
      said = true;
      printError("zurn: " + path + ": can not write the " + what + ": " + std::strerror(error));
      ++summary.errors;
    };
    say(reportFailureSaid, session.report.WriteError(), reportFile, "report file");
    say(logFailureSaid, log.WriteError(), logFile, "log file");
  };
  // A listing's records are entries of its list.
  const auto printRecord = [&](const std::string& record) {
    if (listTargets) {
      std::cout << record << listSeparator;
    } else {
      window.PrintResultLine(record);
    }
  };
  if (json && !listTargets) {
    std::cout << StartJson({ZURN_VERSION, HostAbsolute(databasePath), session.virusTable.records.size(), mode})
              << '\n'
              << std::flush;
  }
  session.onFileChecked = [&](const FileOutcome& o) {
    if (!o.cureError.empty()) {
      printError("zurn: " + TextPath(o.hostPath.empty() ? o.path : o.hostPath, /*escapeNonUtf8=*/false) +
                 ": not cured: " + o.cureError);
    }
    sayRecordFailures();
    if (!o.listed) return;
    if (quiet && !o.virusFound) return;
    log.WriteLine(FileOutcomeText(o, /*escapeNonUtf8=*/true));
    window.PrintResultLine(json ? FileOutcomeJson(o) : FileOutcomeText(o, /*escapeNonUtf8=*/false));
  };

  // Never a silent skip: every entry met but not checked is said, and counted.
  session.onNotChecked = [&](const NotCheckedEntry& e) {
    printError("zurn: " + TextPath(e.path, /*escapeNonUtf8=*/false) + ": not checked: " + e.reason);
    if (json) printRecord(NotCheckedJson(e));
  };

  // Every target that exists is checked, whatever became of the others; one
  // that cannot be checked is an error, never a clean result. A listed entry
  // names a file, never a folder to walk.
  const auto checkTarget = [&](const std::string& p, bool listed) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    const bool directory = fs::is_directory(st);
    const char* problem = nullptr;
    if (ec || !fs::exists(st)) problem = "no such file or directory";
    else if (directory && listed) problem = "is a directory (a file list names files)";
    else if (!directory && !fs::is_regular_file(st)) problem = "not a regular file or directory";
    const std::string host = HostAbsolute(p);
    if (problem == nullptr) {
      const auto dos = session.dos.ToDosPath(directory ? host : fs::path(host).parent_path().string());
      if (!dos) {
        problem = "can not be opened";
      } else if (directory) {
        session.runState.pathBuffer = *dos;
        session.startup.targetPath = *dos + kTargetSuffix;
        RunScan(session, window);
        summary.interrupted = window.abortRequested != 0;
        Add(summary.counts, session.stats);
        ResetAfterScan(session, window);
      } else if (listTargets) {
        session.onTarget(host);
      } else {
        if (CheckNamedFile(session, window, *dos, host, listed && listByContent && session.typeByContent)) {
          Add(summary.counts, session.stats);
        } else {
          problem = "can not be opened";
        }
        summary.interrupted = TerminalScanWindow::stopRequested.exchange(false);
      }
    }
    if (problem != nullptr) {
      printError("zurn: " + TextPath(p, /*escapeNonUtf8=*/false) + ": " + problem);
      ++summary.errors;
    }
    sayRecordFailures();
  };
  for (size_t i = 0; i < paths.size() && !summary.interrupted; ++i) checkTarget(paths[i], /*listed=*/false);
  if (!filesFrom.empty()) {
    std::string entry;
    std::string error;
    if (batchMarks) {
      // The reader waits for each batch's end record: the lines before it go out with it.
      list.ReportEmptyEntries();
      window.HoldResultLines();
    }
    uint64_t batches = 0;
    RunSummary atBatchStart = summary;
    while (!summary.interrupted) {
      const FileListReader::Next next = list.Read(entry, error);
      if (next == FileListReader::Next::Entry) {
        checkTarget(entry, /*listed=*/true);
        continue;
      }
      if (next == FileListReader::Next::Empty) {
        window.PrintResultLine(BatchEndJson(++batches, summary, atBatchStart));
        window.FlushResultLines();
        atBatchStart = summary;
        continue;
      }
      if (next == FileListReader::Next::TooLong) {
        printError("zurn: " + listName + ": entry " + std::to_string(list.EntryNumber()) + ": longer than " +
                   std::to_string(FileListReader::kMaxEntryBytes) + " bytes, not a path");
        ++summary.errors;
        continue;
      }
      if (next == FileListReader::Next::Interrupted) {
        summary.interrupted = TerminalScanWindow::stopRequested.exchange(false);
      } else if (next == FileListReader::Next::Failed) {
        printError("zurn: " + listName + ": " + error);
        ++summary.errors;
      }
      break;
    }
  }
  session.report.Close();
  // The log's own failures count too: the log is finished before the summary
  // is shown, so the summary and the exit status agree. (The log's copy of the
  // summary cannot count a failure of the log itself.)
  log.Flush();
  sayRecordFailures();
  summary.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
  for (const std::string& line : SplitFileList(SummaryText(summary), '\n')) log.WriteLine(line);
  log.Close();
  sayRecordFailures();

  if (json) {
    printRecord(SummaryJson(summary));
  } else if (!quiet && !listTargets) {
    std::string text = SummaryText(summary);
    text.pop_back();
    window.PrintResultLine(text);
  }

  if (summary.interrupted) return kExitInterrupted;
  if (summary.counts.filesInfected != 0) return kExitVirus;
  return summary.errors != 0 || summary.counts.notChecked != 0 ? kExitError : kExitClean;
}
