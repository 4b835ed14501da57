#include "scan/scan_run.h"

#include <ctime>
#include <optional>

#include "scan/check_and_cure.h"
#include "scan/parallel_checks.h"
#include "scan/upper_case.h"

namespace zurn {
namespace {

constexpr uint8_t kFileSearch = kAttrHidden | kAttrSystem;  // normal, read-only, hidden, system files
constexpr const char* kDocumentMask = "*.DO?";
constexpr const char* kWorkbookMask = "*.XL?";

bool StopRequested(ScanWindow& window) {
  PollForAbort(window);
  return window.abortRequested != 0;
}

// The walk met a file: checked now, or handed to the workers.
void CheckWalkedFile(ScanSession& session, ScanWindow& window, const std::string& name) {
  if (session.runState.parallelChecks != nullptr) {
    session.runState.parallelChecks->Check(session, window, name);
  } else {
    CheckAndCureFile(session, window, name);
  }
}

// The walk entered a directory: its first listed file gets a report header.
// With workers, files of the directory before may still wait to be reported.
void MarkDirectoryEntered(ScanSession& session) {
  if (session.runState.parallelChecks != nullptr) {
    session.runState.parallelChecks->DirectoryEntered();
  } else {
    session.report.dirHeaderPending = 1;
  }
}

// pathBuffer up to and including the backslash at pathEnd, then `name`.
void PutNameBehindPathEnd(ScanRunState& rs, const std::string& name) {
  rs.pathBuffer.resize(rs.pathEnd + 1);
  rs.pathBuffer += name;
}

// The files of one mask in the current directory. The target directory polls
// after each file, a subdirectory before each one. False on a stop request.
bool ScanFiles(ScanSession& session, ScanWindow& window, const std::string& mask, bool pollFirst) {
  ScanRunState& rs = session.runState;
  for (bool found = session.dos.FindFirst(mask, kFileSearch, rs.findRecord); found;
       found = session.dos.FindNext(rs.findRecord)) {
    const std::string name = rs.findRecord.name;
    PutNameBehindPathEnd(rs, name);
    window.RepaintPathPanel();
    if (pollFirst && StopRequested(window)) return false;
    CheckWalkedFile(session, window, name);
    if (!pollFirst && StopRequested(window)) return false;
    window.RepaintStatsPanel();
  }
  return true;
}

// The subdirectories of the current directory, each scanned completely. The
// walk shares one find record, so after each subdirectory the parent's
// enumeration is found again by the remembered name.
bool ScanSubdirectories(ScanSession& session, ScanWindow& window) {
  ScanRunState& rs = session.runState;
  const DosServices& dos = session.dos;
  bool found = dos.FindFirst("*.*", kAttrDirectory, rs.findRecord);
  while (found) {
    const std::string& name = rs.findRecord.name;
    if ((rs.findRecord.attribute & kAttrDirectory) != 0 && !name.empty() && name[0] != '.') {
      const std::string remembered = name;
      if (!ScanDirectory(session, window)) return false;
      found = dos.FindFirst("*.*", kAttrDirectory, rs.findRecord);
      while (found && rs.findRecord.name != remembered) found = dos.FindNext(rs.findRecord);
      if (!found) break;
    }
    found = dos.FindNext(rs.findRecord);
  }
  return true;
}

bool ScanFilesOfDirectory(ScanSession& session, ScanWindow& window, bool isTarget) {
  ScanRunState& rs = session.runState;
  const ScanOptions& options = session.options;
  rs.maskBuffer = options.useOwnMask != 0 ? options.ownMask : kDocumentMask;
  if (!ScanFiles(session, window, rs.maskBuffer, !isTarget)) return false;
  if (options.useOwnMask == 0) {
    if (isTarget && StopRequested(window)) return false;
    if (!ScanFiles(session, window, kWorkbookMask, !isTarget)) return false;
  }
  rs.pathBuffer.resize(rs.pathEnd + 1);
  return true;
}

void OpenReport(ScanSession& session, ScanWindow& window) {
  ScanOptions& options = session.options;
  if (options.reportEnabled == 0) return;
  const std::time_t now = std::time(nullptr);
  std::tm when{};
  localtime_r(&now, &when);
  if (!session.report.IsOpen()) {
    const auto host = session.dos.ToHostPath(options.reportPath, /*allowMissingLast=*/true);
    if (host) session.report.Open(*host, /*append=*/false);
  }
  if (!session.report.IsOpen()) {
    window.ShowMessage(kReportCaption, "Impossible to open the report file.", MessageIcon::Stop);
    options.reportEnabled = 0;
    return;
  }
  session.report.WriteRunHeader(when, session.runState.pathBuffer);
}

// Resolves the target and makes it current. False, with its message shown, when
// the drive or the path does not exist.
bool EnterTarget(ScanSession& session, ScanWindow& window) {
  ScanRunState& rs = session.runState;
  DosServices& dos = session.dos;
  rs.pathBuffer = ToUpperAscii(rs.pathBuffer);
  rs.targetDrive = static_cast<char>('A' + rs.startDrive);
  rs.pathPart = 0;
  if (rs.pathBuffer.size() >= 2 && rs.pathBuffer[1] == ':') {
    rs.targetDrive = rs.pathBuffer[0];
    rs.pathPart = 2;
  }
  if (rs.pathPart >= rs.pathBuffer.size()) rs.pathBuffer += '\\';

  if (rs.targetDrive < 'A' || rs.targetDrive > 'Z' || !dos.SelectDrive(rs.targetDrive - 'A')) {
    window.ShowMessage(kMainCaption, "Drive not found.", MessageIcon::Stop);
    dos.SelectDrive(rs.startDrive);
    return false;
  }
  const auto current = dos.CurrentDirectory(rs.targetDrive - 'A');
  rs.savedDirectory = current ? "\\" + *current : std::string();

  const auto full = dos.FullPath(rs.pathBuffer.substr(rs.pathPart));
  if (full) {
    rs.pathBuffer = *full;
    rs.pathPart = (rs.pathBuffer.size() >= 2 && rs.pathBuffer[1] == ':') ? 2 : 0;
  }
  if (!full || !dos.ChangeDirectory(rs.pathBuffer.substr(rs.pathPart))) {
    window.ShowMessage(kMainCaption, "Path not found.", MessageIcon::Stop);
    dos.SelectDrive(rs.startDrive);
    return false;
  }
  return true;
}

}  // namespace

int PollForAbort(ScanWindow& window) {
  window.closeAllowed = 0;
  if (window.TakeStopRequest()) {
    if (window.AskOkCancel(kMainCaption, "Abort current scanning?")) window.abortRequested = 1;
    window.closeAllowed = 1;
    return 1;
  }
  window.closeAllowed = 1;
  return window.abortRequested != 0 ? 1 : 0;
}

void SoundAlarm(ScanWindow& window) { window.RingAlarm(); }

bool ScanDirectory(ScanSession& session, ScanWindow& window) {
  ScanRunState& rs = session.runState;
  const std::string name = rs.findRecord.name;
  if (!session.dos.ChangeDirectory(name)) return true;  // cannot be entered: skipped
  MarkDirectoryEntered(session);
  PutNameBehindPathEnd(rs, name);
  rs.pathBuffer += '\\';
  rs.pathEnd = rs.pathBuffer.size() - 1;
  window.RepaintPathPanel();
  if (StopRequested(window)) return false;

  if (!ScanFilesOfDirectory(session, window, /*isTarget=*/false)) return false;
  if (!ScanSubdirectories(session, window)) return false;

  session.dos.ChangeDirectory("..");
  // pathEnd back to the backslash before this directory's name.
  rs.pathEnd = rs.pathEnd == 0 ? 0 : rs.pathBuffer.find_last_of('\\', rs.pathEnd - 1);
  rs.pathBuffer.resize(rs.pathEnd + 1);
  return true;
}

void RunScan(ScanSession& session, ScanWindow& window) {
  ScanRunState& rs = session.runState;
  ScanOptions& options = session.options;
  DosServices& dos = session.dos;

  window.ShowScanningState();
  const uint8_t modeAtStart = options.scanMode;
  session.stats = {};
  window.AppendResultLine("     Scanning. Please wait...");
  window.RepaintScanArea();

  if (EnterTarget(session, window)) {
    OpenReport(session, window);

    session.report.dirHeaderPending = 1;
    if (rs.pathBuffer.back() != '\\') rs.pathBuffer += '\\';
    rs.pathEnd = rs.pathBuffer.size() - 1;
    window.RepaintPathPanel();
    std::optional<ParallelChecks> parallel;
    if (UsesParallelChecks(session)) parallel.emplace(session, session.jobs);
    rs.parallelChecks = parallel ? &*parallel : nullptr;
    if (!StopRequested(window) && ScanFilesOfDirectory(session, window, /*isTarget=*/true)) {
      ScanSubdirectories(session, window);
    }
    rs.parallelChecks = nullptr;
    if (parallel && window.abortRequested != 0) parallel->Abandon();
    if (parallel) parallel->Finish(session, window);
    if (!rs.savedDirectory.empty()) dos.ChangeDirectory(rs.savedDirectory);
    dos.SelectDrive(rs.startDrive);
  }

  window.RepaintPathPanel();
  options.scanMode = modeAtStart;  // undoes "Yes to All" and "No to All"
  window.DeleteFirstResultLine();
  window.HideStopButton();
  const bool reportOn = session.report.IsOpen() && options.reportEnabled != 0;
  if (window.abortRequested != 0) {
    window.AppendResultLine("     Scanning interrupted by user!");
    if (reportOn) session.report.WriteInterruption();
  }
  if (reportOn) session.report.WriteSummary(session.stats);
  window.RepaintResultList();
  if (session.stats.filesInfected == 0) {
    window.AppendResultLine("     No viruses found in checked files.");
    window.RepaintResultList();
  } else {
    SoundAlarm(window);
    window.ShowMessage(kMainCaption,
                       session.stats.filesInfected == session.stats.filesRemoved
                           ? "Viruses found and completely removed."
                           : "Viruses found and NOT completely removed!",
                       MessageIcon::Stop);
  }
  window.SelectResultLine(window.ResultLineCount() - 1);
  window.ShowFinishedState(window.abortRequested != 0);
}

void ResetAfterScan(ScanSession& session, ScanWindow& window) {
  if (session.options.reportEnabled != 0 && session.report.IsOpen()) session.report.WriteRunSeparator();
  std::string& buffer = session.runState.pathBuffer;
  buffer = ToUpperAscii(session.startup.targetPath);
  if (buffer.size() >= 12) buffer.resize(buffer.size() - 12);
  if (buffer.size() >= 2 && buffer.ends_with("\\\\")) buffer.pop_back();
  window.ShowIdleState();
}

}  // namespace zurn
