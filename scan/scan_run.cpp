#include "scan/scan_run.h"

#include <ctime>
#include <memory>
#include <optional>

#include "engine/containers/container_check.h"
#include "scan/check_and_cure.h"
#include "scan/file_mask.h"
#include "scan/parallel_checks.h"
#include "scan/upper_case.h"
#include "scan/user_file_paths.h"

namespace zurn {
namespace {

constexpr const char* kDocumentMask = "*.DO?";
constexpr const char* kWorkbookMask = "*.XL?";

// One folder of the walk: its handle and its entries, listed once.
struct WalkFolder {
  const DirectoryHandle& handle;
  const std::vector<DirectoryEntry>& entries;
  std::string hostPath;
  std::shared_ptr<const std::vector<std::string>> folders;  // names below the scanned folder
};

bool ScanTree(ScanSession& session, ScanWindow& window, const WalkFolder& folder, bool isTarget);

bool StopRequested(ScanWindow& window) {
  PollForAbort(window);
  return window.abortRequested != 0;
}

// Whether a walk that types files by content would check `file`: its first
// bytes show a document or container. One that cannot be opened is listed:
// its check says why.
bool ListedByContent(const FileToCheck& file) {
  if (!file.byContent) return true;
  OpenFailure why = OpenFailure::None;
  const auto handle = file.directory->OpenFile(file.name, FileAccess::Read, file.listed, &why);
  return !handle || containers::IsDocumentOrContainer(*handle);
}

// The walk met a file: checked now, handed to the workers, or only listed.
void CheckWalkedFile(ScanSession& session, ScanWindow& window, const FileToCheck& file) {
  if (session.onTarget) {
    if (ListedByContent(file)) session.onTarget(file.hostPath);
  } else if (session.runState.parallelChecks != nullptr) {
    session.runState.parallelChecks->Check(session, window, file);
  } else {
    CheckAndCureFileAt(session, window, file);
  }
}

// The walk met an entry it cannot check: said now, or in its turn after the
// files before it that workers are still checking.
void WalkNotChecked(ScanSession& session, ScanWindow& window, const std::string& hostPath, const std::string& reason) {
  if (session.runState.parallelChecks != nullptr) {
    session.runState.parallelChecks->NotChecked(session, window, hostPath, reason);
  } else {
    ReportNotChecked(session, hostPath, reason);
  }
}

// The walk entered a folder: its first listed file gets a report header.
void MarkDirectoryEntered(ScanSession& session) {
  if (session.runState.parallelChecks != nullptr) {
    session.runState.parallelChecks->DirectoryEntered();
  } else {
    session.report.dirHeaderPending = 1;
  }
}

std::string HostJoin(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// pathBuffer up to and including the backslash at pathEnd, then `name`.
void PutNameBehindPathEnd(ScanRunState& rs, const std::string& name) {
  rs.pathBuffer.resize(rs.pathEnd + 1);
  rs.pathBuffer += name;
}

// The files of one mask in the folder (every file, typed by content, when the
// mask is empty), in byte order of their names. The
// target directory polls after each file, a subdirectory before each one.
// False on a stop request. A link or special file of the mask is said, never
// followed or opened.
bool ScanFiles(ScanSession& session, ScanWindow& window, const WalkFolder& folder, const std::string& mask,
               bool pollFirst) {
  ScanRunState& rs = session.runState;
  for (const DirectoryEntry& entry : folder.entries) {
    if (entry.kind == EntryKind::Directory) continue;
    const bool byContent = mask.empty();  // every file, typed by its first bytes
    if (!byContent && !MatchesFileMask(entry.name, mask, session.options.ownMaskIsGlob != 0 &&
                                                             session.options.useOwnMask != 0)) {
      continue;
    }
    const std::string hostPath = HostJoin(folder.hostPath, entry.name);
    if (entry.kind != EntryKind::File) {
      WalkNotChecked(session, window, hostPath,
                     entry.kind == EntryKind::Link ? "symbolic link (not followed)" : "not a regular file");
      continue;
    }
    PutNameBehindPathEnd(rs, entry.name);
    window.RepaintPathPanel();
    if (pollFirst && StopRequested(window)) return false;
    FileToCheck file;
    file.directory = &folder.handle;
    file.name = entry.name;
    file.hostPath = hostPath;
    file.listed = &entry.identity;
    file.folders = folder.folders;
    file.byContent = byContent;
    if (byContent) ++session.stats.filesLookedAt;
    CheckWalkedFile(session, window, file);
    if (!pollFirst && StopRequested(window)) return false;
    window.RepaintStatsPanel();
  }
  return true;
}

// A subdirectory and everything below it, opened relative to its parent
// without following a link, and only when it is still the folder listed.
bool ScanDirectory(ScanSession& session, ScanWindow& window, const WalkFolder& parent, const DirectoryEntry& entry) {
  ScanRunState& rs = session.runState;
  const std::string hostPath = HostJoin(parent.hostPath, entry.name);
  OpenFailure why = OpenFailure::None;
  const DirectoryHandle handle = parent.handle.OpenChild(entry.name, &entry.identity, &why);
  const auto entries = handle.IsOpen() ? handle.List(&why) : std::nullopt;
  if (!entries) {
    WalkNotChecked(session, window, hostPath, FailureText(why));
    return true;
  }
  if (handle.onKernelFilesystem()) {
    WalkNotChecked(session, window, hostPath, FailureText(OpenFailure::KernelFilesystem));
    return true;
  }
  MarkDirectoryEntered(session);
  PutNameBehindPathEnd(rs, entry.name);
  rs.pathBuffer += '\\';
  rs.pathEnd = rs.pathBuffer.size() - 1;
  window.RepaintPathPanel();
  if (StopRequested(window)) return false;

  auto folders = std::make_shared<std::vector<std::string>>();
  if (parent.folders) *folders = *parent.folders;
  folders->push_back(entry.name);
  WalkFolder folder{handle, *entries, hostPath, std::move(folders)};
  if (!ScanTree(session, window, folder, /*isTarget=*/false)) return false;

  // pathEnd back to the backslash before this directory's name.
  rs.pathEnd = rs.pathEnd == 0 ? 0 : rs.pathBuffer.find_last_of('\\', rs.pathEnd - 1);
  rs.pathBuffer.resize(rs.pathEnd + 1);
  return true;
}

// The subdirectories of a folder in byte order, each scanned completely from
// the one listing of the folder. Folders whose names begin with '.' are left
// out, and said.
bool ScanSubdirectories(ScanSession& session, ScanWindow& window, const WalkFolder& folder) {
  for (const DirectoryEntry& entry : folder.entries) {
    if (entry.kind != EntryKind::Directory) continue;
    if (entry.name.front() == '.') {
      WalkNotChecked(session, window, HostJoin(folder.hostPath, entry.name), "folder name begins with '.'");
      continue;
    }
    if (!ScanDirectory(session, window, folder, entry)) return false;
  }
  return true;
}

bool ScanFilesOfDirectory(ScanSession& session, ScanWindow& window, const WalkFolder& folder, bool isTarget) {
  ScanRunState& rs = session.runState;
  const ScanOptions& options = session.options;
  if (session.typeByContent && options.useOwnMask == 0) {
    rs.maskBuffer = "*.*";
    if (!ScanFiles(session, window, folder, "", !isTarget)) return false;
    rs.pathBuffer.resize(rs.pathEnd + 1);
    return true;
  }
  rs.maskBuffer = options.useOwnMask != 0 ? options.ownMask : kDocumentMask;
  if (!ScanFiles(session, window, folder, rs.maskBuffer, !isTarget)) return false;
  if (options.useOwnMask == 0) {
    if (isTarget && StopRequested(window)) return false;
    if (!ScanFiles(session, window, folder, kWorkbookMask, !isTarget)) return false;
  }
  rs.pathBuffer.resize(rs.pathEnd + 1);
  return true;
}

bool ScanTree(ScanSession& session, ScanWindow& window, const WalkFolder& folder, bool isTarget) {
  return ScanFilesOfDirectory(session, window, folder, isTarget) && ScanSubdirectories(session, window, folder);
}

void OpenReport(ScanSession& session, ScanWindow& window) {
  ScanOptions& options = session.options;
  if (options.reportEnabled == 0) return;
  const std::time_t now = std::time(nullptr);
  std::tm when{};
  localtime_r(&now, &when);
  if (!session.report.IsOpen()) {
    MakeDefaultReportFolder(options.reportPath, session.startup);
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

// Resolves the target as typed (upper case is for display only) and opens
// it. False, with its message shown, when the drive or the path does not exist.
bool EnterTarget(ScanSession& session, ScanWindow& window, DirectoryHandle& target, std::string& hostPath) {
  ScanRunState& rs = session.runState;
  DosServices& dos = session.dos;
  std::string typed = rs.pathBuffer;
  rs.targetDrive = static_cast<char>('A' + rs.startDrive);
  rs.pathPart = 0;
  if (typed.size() >= 2 && typed[1] == ':') {
    rs.targetDrive = ToUpperAscii(typed.substr(0, 1))[0];
    rs.pathPart = 2;
  }
  if (rs.pathPart >= typed.size()) typed += '\\';

  if (rs.targetDrive < 'A' || rs.targetDrive > 'Z' || !dos.SelectDrive(rs.targetDrive - 'A')) {
    rs.pathBuffer = ToUpperAscii(typed);
    window.ShowMessage(kMainCaption, "Drive not found.", MessageIcon::Stop);
    dos.SelectDrive(rs.startDrive);
    return false;
  }
  const auto full = dos.FullPath(typed.substr(rs.pathPart));
  rs.pathBuffer = ToUpperAscii(full.value_or(typed));
  if (full) rs.pathPart = (rs.pathBuffer.size() >= 2 && rs.pathBuffer[1] == ':') ? 2 : 0;
  const auto host = full ? dos.ToHostPath(*full) : std::nullopt;
  OpenFailure why = OpenFailure::None;
  if (host) target = DirectoryHandle::OpenPath(*host, &why);
  dos.SelectDrive(rs.startDrive);
  if (!host || !target.IsOpen()) {
    // A folder that is there but cannot be opened (no permission) was met and
    // not checked: said and counted where the front end listens, never a clean run.
    if (host && why != OpenFailure::Vanished && session.onNotChecked) {
      ReportNotChecked(session, *host, FailureText(why));
    } else {
      window.ShowMessage(kMainCaption, "Path not found.", MessageIcon::Stop);
    }
    return false;
  }
  hostPath = *host;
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

void RunScan(ScanSession& session, ScanWindow& window) {
  ScanRunState& rs = session.runState;
  ScanOptions& options = session.options;

  window.ShowScanningState();
  const uint8_t modeAtStart = options.scanMode;
  session.stats = {};
  window.AppendResultLine("     Scanning. Please wait...");
  window.RepaintScanArea();

  DirectoryHandle target;
  std::string hostPath;
  if (EnterTarget(session, window, target, hostPath)) {
    OpenReport(session, window);

    session.report.dirHeaderPending = 1;
    if (rs.pathBuffer.back() != '\\') rs.pathBuffer += '\\';
    rs.pathEnd = rs.pathBuffer.size() - 1;
    window.RepaintPathPanel();
    OpenFailure why = OpenFailure::None;
    const auto entries = target.List(&why);
    if (!entries) {
      ReportNotChecked(session, hostPath, FailureText(why));
    } else if (target.onKernelFilesystem()) {
      ReportNotChecked(session, hostPath, FailureText(OpenFailure::KernelFilesystem));
    } else if (!StopRequested(window)) {
      std::optional<ParallelChecks> parallel;
      if (UsesParallelChecks(session) && !session.onTarget) parallel.emplace(session, session.jobs);
      rs.parallelChecks = parallel ? &*parallel : nullptr;
      ScanTree(session, window, WalkFolder{target, *entries, hostPath, {}}, /*isTarget=*/true);
      rs.parallelChecks = nullptr;
      if (parallel && window.abortRequested != 0) parallel->Abandon();
      if (parallel) parallel->Finish(session, window);
    }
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
