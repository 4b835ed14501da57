// zurn: the terminal front end on the scan control. Directories are scanned by
// the scan run (walk, masks, order); a file named on the command line or in a
// --files-from list is checked by the per-file check whatever its name.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/file_list.h"
#include "cli/json_lines.h"
#include "cli/listed_entry.h"
#include "cli/run_log.h"
#include "cli/terminal_scan_window.h"
#include "cli/text_lines.h"
#include "scan/check_and_cure.h"
#include "scan/parallel_checks.h"
#include "scan/scan_run.h"
#include "scan/startup.h"

namespace fs = std::filesystem;
using namespace zurn;

namespace {

// Why a named or listed target is not checked: the same words by either way.
constexpr const char* kNoSuchEntry = "no such file or directory";
constexpr const char* kListedFolder = "is a directory (a file list names files)";
constexpr const char* kNotRegular = "not a regular file or directory";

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

// Ctrl-C asks the run to stop. With `restart`, a write held up by a slow
// terminal or pipe goes on after the signal (never a failure of the output);
// without it, a blocking open (a FIFO waiting for its writer) ends.
void HandleInterrupts(bool restart) {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = restart ? SA_RESTART : 0;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

// From here on Ctrl-C asks the run to stop, also while the list is awaited
// (its wait ends by a wake-up). Returns the descriptor that becomes readable
// on Ctrl-C (-1 without one).
int CatchInterrupts() {
  int interruptWake[2] = {-1, -1};
  if (pipe2(interruptWake, O_CLOEXEC | O_NONBLOCK) == 0) interruptWakeWrite = interruptWake[1];
  HandleInterrupts(/*restart=*/false);
  return interruptWake[0];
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

// --list-targets: the walk hands over each file it would check instead of
// checking it. Each one is an entry of the output list, ended by `separator`,
// so that `--files-from` (with -0 for NUL) reads the list back.
// With --by-content the files are listed without being opened: the run that
// checks the list (--files-from --by-content) types them.
void ListTargetsInstead(ScanSession& session, char separator, bool leaveTyping) {
  session.jobs = 1;
  session.onTargetTypesFiles = !leaveTyping;
  session.onTarget = [separator](const std::string& hostPath) { std::cout << hostPath << separator; };
}

std::string HostAbsolute(const std::string& path) {
  std::string host = fs::absolute(path).lexically_normal().string();
  if (host.size() > 1 && host.ends_with('/')) host.pop_back();
  return host;
}

// Loads the database and takes the options of the command line into the
// session. False, said, when the database cannot be loaded.
bool PrepareSession(ScanSession& session, const CommandLine& c, const std::string& programPath,
                    const std::string& databasePath) {
  // Host paths are taken exactly as given: a name differing only in case is another file.
  session.dos.SetCaseFallback(false);
  if (InitialiseOptions(session, programPath, databasePath) != StartupStatus::Ready) {
    std::string reason = DatabaseProblem(databasePath);
    if (reason.empty()) reason = "cannot be loaded";
    std::cerr << "zurn: " << databasePath << ": can not load the virus database: " << reason << '\n';
    return false;
  }
  session.engine = RealDocumentEngine(c.noVbaSearch ? ProjectSearch::Off : ProjectSearch::On, c.containerLimits);
  // The command line alone decides; the desktop program's saved settings do not apply.
  ScanOptions& options = session.options;
  options.scanMode = c.scanMode;
  session.jobs = c.jobs;
  options.fullReport = c.fullReport ? 1 : 0;
  options.containerLimits = c.containerLimits;
  options.useOwnMask = c.mask.empty() ? 0 : 1;
  if (!c.mask.empty()) options.ownMask = c.mask;
  options.ownMaskIsGlob = c.maskIsGlob ? 1 : 0;
  // Without a mask, folders are checked by content: every file whose first
  // bytes show a document or container, whatever its name.
  session.typeByContent = c.mask.empty();
  if (!c.backup.empty()) session.backupDirectory = HostAbsolute(c.backup);
  options.reportEnabled = 0;
  session.walkRules.enterDotFolders = !c.skipHidden;
  session.walkRules.followLinks = c.followSymlinks;
  session.walkRules.excludedFiles = c.excludes;
  session.walkRules.excludedFolders = c.excludeDirs;
  session.checkEachFileOnce = true;
  if (c.listTargets) ListTargetsInstead(session, c.nulSeparated ? '\0' : '\n', c.byContent);
  return true;
}

// One run of zurn over its targets: what it shows, logs and sums up.
class ZurnRun {
 public:
  ZurnRun(const CommandLine& c, ScanSession& session)
      : c_(c), session_(session), window_(session, /*showProgress=*/!c.quiet && !c.json && !c.listTargets, c.bell) {}

  // The report and the log open before anything is scanned: a run that
  // cannot keep its record does not start. False, said, when one cannot.
  bool OpenRecords() {
    if (!c_.reportFile.empty()) {
      if (!session_.report.Open(HostAbsolute(c_.reportFile), /*append=*/false)) {
        std::cerr << "zurn: " << c_.reportFile << ": can not open the report file: " << std::strerror(errno) << '\n';
        return false;
      }
      session_.options.reportEnabled = 1;
    }
    if (!c_.logFile.empty()) {
      std::string error;
      if (!log_.Open(c_.logFile, error)) {
        std::cerr << "zurn: " << c_.logFile << ": can not open the log file: " << error << '\n';
        return false;
      }
    }
    return true;
  }

  // Every file checked and every entry not checked is shown as it comes.
  void ListenToTheScan(const std::string& databasePath) {
    if (log_.IsOpen()) {
      const std::time_t now = std::time(nullptr);
      std::tm when{};
      localtime_r(&now, &when);
      log_.WriteRunHeader(when, ZURN_VERSION, c_.arguments, HostAbsolute(databasePath),
                          session_.virusTable.records.size());
    }
    if (c_.json && !c_.listTargets) {
      window_.PrintResultLine(
          StartJson({ZURN_VERSION, HostAbsolute(databasePath), session_.virusTable.records.size(), c_.mode}));
    }
    session_.onFileChecked = [this](const FileOutcome& o) {
      ++outcomesSaid_;
      ShowOutcome(o);
    };
    // Never a silent skip: every entry met but not checked is said, and counted.
    session_.onNotChecked = [this](const NotCheckedEntry& e) {
      ++outcomesSaid_;
      PrintError("zurn: " + TextPath(e.path, /*escapeNonUtf8=*/false) + ": not checked: " + e.reason);
      if (c_.json) PrintRecord(NotCheckedJson(e));
    };
  }

  // Every target that exists is checked, whatever became of the others; one
  // that cannot be checked is an error, never a clean result. A listed entry
  // names a file, never a folder to walk.
  void CheckTarget(const std::string& p, bool listed) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    const bool directory = fs::is_directory(st);
    const char* problem = nullptr;
    if (ec || !fs::exists(st)) problem = kNoSuchEntry;
    else if (directory && listed) problem = kListedFolder;
    else if (!directory && !fs::is_regular_file(st)) problem = kNotRegular;
    if (problem == nullptr) {
      const std::string host = HostAbsolute(p);
      if (directory) {
        ScanFolder(host);
      } else if (c_.listTargets) {
        session_.onTarget(host);
      } else if (!CheckNamedFile(host, listed && c_.byContent && session_.typeByContent)) {
        problem = "can not be opened";
      }
    }
    if (problem != nullptr) {
      PrintError("zurn: " + TextPath(p, /*escapeNonUtf8=*/false) + ": " + problem);
      ++summary_.errors;
    }
    SayRecordFailures();
  }

  // The entries of the --files-from list, as they come, until it ends or the
  // run is stopped. Where the run checks files in parallel, the listed files
  // are checked on workers while the list is read, and their outcomes, the
  // entries that cannot be checked and the batch ends are shown in list
  // order; whenever the list has nothing new yet, what was read is finished.
  void CheckListedFiles(FileListReader& list, const std::string& listName) {
    std::string entry;
    std::string error;
    // What the targets before the list counted is in the summary already.
    session_.stats = {};
    std::optional<ParallelChecks> parallel;
    if (UsesParallelChecks(session_) && !c_.listTargets && !KeepsReport()) {
      parallel.emplace(session_, session_.jobs);
      parallel_ = &*parallel;
    }
    list.WhileWaiting([this] {
      if (parallel_ != nullptr && parallel_->ShowNext(session_, window_)) return true;
      look_.Forget();
      return false;
    });
    if (c_.batchMarks) {
      // The reader waits for each batch's end record: the lines before it go out with it.
      list.ReportEmptyEntries();
      window_.HoldResultLines();
    }
    uint64_t batches = 0;
    RunSummary atBatchStart = summary_;
    while (GoesOn()) {
      const FileListReader::Next next = list.Read(entry, error);
      if (next == FileListReader::Next::Entry) {
        CheckListedEntry(entry);
        if (TerminalScanWindow::stopRequested.exchange(false)) summary_.interrupted = true;
        continue;
      }
      if (next == FileListReader::Next::Empty) {
        look_.Forget();
        InTurn([this, &batches, &atBatchStart] {
          FoldCounts();
          window_.PrintResultLine(BatchEndJson(++batches, summary_, atBatchStart));
          window_.FlushResultLines();
          atBatchStart = summary_;
        });
        continue;
      }
      if (next == FileListReader::Next::TooLong) {
        SayListedEntryError("zurn: " + listName + ": entry " + std::to_string(list.EntryNumber()) + ": longer than " +
                            std::to_string(FileListReader::kMaxEntryBytes) + " bytes, not a path");
        continue;
      }
      if (next == FileListReader::Next::Interrupted) {
        summary_.interrupted = TerminalScanWindow::stopRequested.exchange(false);
      } else if (next == FileListReader::Next::Failed) {
        SayListedEntryError("zurn: " + listName + ": " + error);
      }
      break;
    }
    if (parallel) {
      // A stopped run drops what it has not shown, as a stopped walk does.
      if (!GoesOn()) parallel->Abandon();
      parallel->Finish(session_, window_);
      parallel_ = nullptr;
    }
    list.WhileWaiting({});
    FoldCounts();
  }

  // The run goes on while it was not stopped and standard output takes its lines.
  bool GoesOn() const { return !summary_.interrupted && window_.OutputError() == 0; }

  // Closes the records and shows the summary. Returns the exit status.
  int Finish(std::chrono::steady_clock::time_point startTime) {
    session_.report.Close();
    // The log's own failures count too: the log is finished before the
    // summary is shown, so the summary and the exit status agree. (The log's
    // copy of the summary cannot count a failure of the log itself.)
    log_.Flush();
    SayRecordFailures();
    summary_.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    for (const std::string& line : SplitFileList(SummaryText(summary_), '\n')) log_.WriteLine(line);
    log_.Close();
    SayRecordFailures();

    if (c_.json) {
      PrintRecord(SummaryJson(summary_));
    } else if (!c_.quiet && !c_.listTargets) {
      std::string text = SummaryText(summary_);
      text.pop_back();
      window_.PrintResultLine(text);
    }

    // Output that did not arrive ends the run as an error, whatever it found:
    // nobody saw the results.
    if (const int error = window_.OutputError(); error != 0) {
      PrintError(std::string("zurn: standard output: can not write the results: ") + std::strerror(error));
      return kExitError;
    }
    if (summary_.interrupted) return kExitInterrupted;
    if (summary_.counts.filesInfected != 0) return kExitVirus;
    return summary_.errors != 0 || summary_.counts.notChecked != 0 ? kExitError : kExitClean;
  }

 private:
  void PrintError(const std::string& line) {
    window_.PrintError(line);
    log_.WriteLine(line);
  }

  // A listing's records are entries of its list.
  void PrintRecord(const std::string& record) {
    if (c_.listTargets) {
      std::cout << record << (c_.nulSeparated ? '\0' : '\n');
    } else {
      window_.PrintResultLine(record);
    }
  }

  void ShowOutcome(const FileOutcome& o) {
    if (!o.cureError.empty()) {
      PrintError("zurn: " + TextPath(o.hostPath.empty() ? o.path : o.hostPath, /*escapeNonUtf8=*/false) +
                 ": not cured: " + o.cureError);
    }
    if (!o.notCheckedReason.empty()) {
      PrintError("zurn: " + TextPath(o.hostPath.empty() ? o.path : o.hostPath, /*escapeNonUtf8=*/false) +
                 ": not checked: " + o.notCheckedReason);
    }
    SayRecordFailures();
    if (!o.listed) return;
    if (c_.quiet && !o.virusFound) return;
    log_.WriteLine(FileOutcomeText(o, /*escapeNonUtf8=*/true));
    window_.PrintResultLine(c_.json ? FileOutcomeJson(o) : FileOutcomeText(o, /*escapeNonUtf8=*/false));
  }

  // A report or log that stops taking text (a full disk, a failing device)
  // is said once and counted as an error; the scan goes on, its results are
  // still shown.
  void SayRecordFailures() {
    const auto say = [&](bool& said, int error, const std::string& path, const char* what) {
      if (said || error == 0) return;
      said = true;
      PrintError("zurn: " + path + ": can not write the " + what + ": " + std::strerror(error));
      ++summary_.errors;
    };
    say(reportFailureSaid_, session_.report.WriteError(), c_.reportFile, "report file");
    say(logFailureSaid_, log_.WriteError(), c_.logFile, "log file");
  }

  bool KeepsReport() const { return session_.options.reportEnabled != 0 && session_.report.IsOpen(); }

  // Runs `action` now, or in its turn after the listed files queued before it.
  void InTurn(std::function<void()> action) {
    if (parallel_ != nullptr && !parallel_->Idle()) {
      parallel_->AtTurn(session_, window_, std::move(action));
    } else {
      action();
    }
  }

  // What the list's files counted so far goes into the summary.
  void FoldCounts() {
    Add(summary_.counts, session_.stats);
    session_.stats = {};
  }

  void SayListedEntryError(std::string message) {
    InTurn([this, message = std::move(message)] {
      PrintError(message);
      ++summary_.errors;
      SayRecordFailures();
    });
  }

  // One entry of the --files-from list: a regular file is checked from its
  // folder's handle (on a worker where the run checks in parallel); what is
  // no file to check is said in its turn. A link, an entry whose folder
  // cannot be opened, and every entry of a run that keeps a report (which
  // gives each listed file a header and summary of its own) take the named
  // target's way, after everything queued before them.
  void CheckListedEntry(const std::string& entry) {
    ListedEntry e;
    e.kind = ListedEntry::Kind::ByPath;
    if (!KeepsReport()) e = look_.Look(entry);
    switch (e.kind) {
      case ListedEntry::Kind::File:
        CheckListedFile(e);
        return;
      case ListedEntry::Kind::ByPath:
        if (parallel_ != nullptr) parallel_->Finish(session_, window_);
        FoldCounts();
        CheckTarget(entry, /*listed=*/true);
        session_.stats = {};  // counted by the named target's way
        return;
      case ListedEntry::Kind::Directory:
        SayListedEntryError("zurn: " + TextPath(entry, /*escapeNonUtf8=*/false) + ": " + kListedFolder);
        return;
      case ListedEntry::Kind::NotRegular:
        SayListedEntryError("zurn: " + TextPath(entry, /*escapeNonUtf8=*/false) + ": " + kNotRegular);
        return;
      case ListedEntry::Kind::Missing:
        SayListedEntryError("zurn: " + TextPath(entry, /*escapeNonUtf8=*/false) + ": " + kNoSuchEntry);
        return;
    }
  }

  void CheckListedFile(const ListedEntry& e) {
    if (e.folderPath != dosFolderOf_) {
      dosFolderOf_ = e.folderPath;
      dosFolder_ = DosFormOr(e.folderPath);
      if (!dosFolder_.ends_with('\\')) dosFolder_ += '\\';
    }
    session_.runState.pathBuffer = dosFolder_ + e.name;
    session_.runState.hostPath = e.hostPath;
    window_.RepaintPathPanel();
    if (c_.listTargets) {
      session_.onTarget(e.hostPath);
      return;
    }
    FileToCheck target;
    target.directory = e.folder;
    target.name = e.name;
    target.hostPath = e.hostPath;
    target.byContent = c_.byContent && session_.typeByContent;
    std::function<void()> lookedAt;
    if (target.byContent) lookedAt = [this] { ++session_.stats.filesLookedAt; };
    if (parallel_ != nullptr) {
      parallel_->Check(session_, window_, target, std::move(lookedAt));
    } else {
      if (lookedAt) lookedAt();
      CheckAndCureFileAt(session_, window_, target);
    }
  }

  // A folder named on the command line: walked from its host path as given.
  void ScanFolder(const std::string& host) {
    session_.runState.hostTarget = host;
    session_.startup.targetPath = DosFormOr(host) + kTargetSuffix;
    RunScan(session_, window_);
    session_.runState.hostTarget.clear();
    summary_.interrupted = window_.abortRequested != 0 && window_.OutputError() == 0;
    Add(summary_.counts, session_.stats);
    ResetAfterScan(session_, window_);
  }

  // A file named on the command line: checked in its own folder, as the walk
  // would, with a report header and summary of its own when a report is
  // wanted. False when the file could not be opened (the per-file check skips
  // it unseen).
  bool CheckNamedFile(const std::string& hostFile, bool byContent) {
    // Opened by its host name relative to its folder's handle, so a name the
    // DOS view cannot address (a backslash in it) is still checked. A link
    // named here is followed, as a named folder's link is: the user chose it.
    std::error_code ec;
    fs::path file(hostFile);
    if (fs::is_symlink(fs::symlink_status(file, ec))) file = fs::canonical(file, ec);
    if (ec) return false;
    const std::string name = file.filename().string();
    const std::string folderPath = file.parent_path().string();
    const DirectoryHandle folder = DirectoryHandle::OpenPath(folderPath);
    const std::string dosFolder = DosFormOr(folderPath);
    session_.stats = {};
    session_.runState.pathBuffer = dosFolder + (dosFolder.ends_with('\\') ? "" : "\\") + name;
    session_.runState.hostPath = hostFile;
    const bool report = session_.options.reportEnabled != 0 && session_.report.IsOpen();
    if (report) {
      const std::time_t now = std::time(nullptr);
      std::tm when{};
      localtime_r(&now, &when);
      session_.report.WriteRunHeader(when, session_.runState.pathBuffer);
      session_.report.dirHeaderPending = 1;
    }
    window_.RepaintPathPanel();
    FileToCheck target;
    target.directory = &folder;
    target.name = name;
    target.hostPath = hostFile;
    target.byContent = byContent;
    if (byContent) ++session_.stats.filesLookedAt;
    const uint64_t saidBefore = outcomesSaid_;
    CheckAndCureFileAt(session_, window_, target);
    if (report) {
      session_.report.WriteSummary(session_.stats);
      session_.report.WriteRunSeparator();
    }
    summary_.interrupted = TerminalScanWindow::stopRequested.exchange(false);
    // Another name of a file checked before counts nothing but is said.
    if (session_.stats.filesScanned == 0 && session_.stats.notChecked == 0 && session_.stats.filesLookedAt == 0 &&
        outcomesSaid_ == saidBefore) {
      return false;
    }
    Add(summary_.counts, session_.stats);
    return true;
  }

  // The DOS form of a host path, for the report, which is the desktop
  // program's; the host path itself where it has none.
  std::string DosFormOr(const std::string& host) const { return session_.dos.ToDosPath(host).value_or(host); }

  const CommandLine& c_;
  ScanSession& session_;
  TerminalScanWindow window_;
  RunLog log_;
  RunSummary summary_;
  ParallelChecks* parallel_ = nullptr;  // while listed files are checked in parallel
  ListedEntryLook look_;
  std::string dosFolderOf_;  // the host folder whose DOS form dosFolder_ holds
  std::string dosFolder_;
  uint64_t outcomesSaid_ = 0;  // file outcomes and not-checked entries said so far
  bool reportFailureSaid_ = false;
  bool logFailureSaid_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  int exitStatus = kExitClean;
  const std::optional<CommandLine> c = ParseCommandLine(argc, argv, exitStatus);
  if (!c) return exitStatus;
  const auto startTime = std::chrono::steady_clock::now();

  const std::string programPath = ProgramPath(argv[0]);
  const std::string databasePath =
      c->database.empty() ? DefaultDatabasePath(ProgramDirectory(programPath)) : c->database;
  ScanSession session(DosServices::HostDefault());
  if (!PrepareSession(session, *c, programPath, databasePath)) return kExitError;
  const int interruptWake = CatchInterrupts();

  // The list is opened now, so that one that cannot be read stops the run
  // before anything is checked; its entries are read as they are checked.
  const std::string listName = c->filesFrom == "-" ? "standard input" : c->filesFrom;
  FileListReader list(c->nulSeparated ? '\0' : '\n', TerminalScanWindow::stopRequested, interruptWake);
  if (!c->filesFrom.empty()) {
    std::string error;
    if (!list.Open(c->filesFrom, error)) {
      if (TerminalScanWindow::stopRequested) return kExitInterrupted;  // while a FIFO waited for its writer
      std::cerr << "zurn: " << listName << ": " << error << '\n';
      return kExitError;
    }
  }

  HandleInterrupts(/*restart=*/true);

  ZurnRun run(*c, session);
  if (!run.OpenRecords()) return kExitError;
  run.ListenToTheScan(databasePath);
  for (size_t i = 0; i < c->paths.size() && run.GoesOn(); ++i) run.CheckTarget(c->paths[i], /*listed=*/false);
  if (!c->filesFrom.empty()) run.CheckListedFiles(list, listName);
  return run.Finish(startTime);
}
