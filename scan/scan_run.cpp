#include "scan/scan_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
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
  const WalkFolder* parent = nullptr;  // null for the target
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
    if (!session.onTargetTypesFiles || ListedByContent(file)) session.onTarget(file.hostPath);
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

// An entry's path below the scanned folder, folders joined by '/'.
std::string PathBelowTarget(const WalkFolder& folder, const std::string& name) {
  std::string below;
  if (folder.folders) {
    for (const std::string& f : *folder.folders) below += f + "/";
  }
  return below + name;
}

// The --backup folder, when it exists by now (the first cure makes it): never
// walked, so a cure never reaches the copies it made.
std::optional<FileIdentity> BackupFolderIdentity(const ScanSession& session) {
  struct stat st {};
  if (session.backupDirectory.empty() || ::stat(session.backupDirectory.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// pathBuffer up to and including the backslash at pathEnd, then `name`.
void PutNameBehindPathEnd(ScanRunState& rs, const std::string& name) {
  rs.pathBuffer.resize(rs.pathEnd + 1);
  rs.pathBuffer += name;
}

// The real path of an open descriptor; "" when it cannot be told.
std::string RealPathOf(int fd) {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  return ec ? std::string() : path.string();
}

bool IsWithin(const std::string& path, const std::string& root) {
  return path == root || (path.starts_with(root) && (root.ends_with('/') || path[root.size()] == '/'));
}

// A link the walk follows may not take a cure out of the scanned tree.
bool LeavesTheTreeWhenCuring(const ScanSession& session, const std::string& realPath) {
  if (session.options.scanMode == kScanOnly) return false;
  return realPath.empty() || !IsWithin(realPath, session.runState.targetRealPath);
}

constexpr const char* kLinkLeavesTheTree = "symbolic link out of the scanned folder (not followed when curing)";

// A regular file a followed link leads to: its folder and its name there.
struct LinkedFile {
  DirectoryHandle folder;
  std::string name;
  FileIdentity identity;
};

// Where the link `name` in `folder` leads, when that is a file to check.
// nullopt with `problem` empty when it leads to a folder (the folder loop
// takes it); with the reason when it is not checked.
std::optional<LinkedFile> ResolveLinkedFile(const ScanSession& session, const WalkFolder& folder,
                                            const std::string& name, std::string& problem) {
  const int fd = ::openat(folder.handle.fd(), name.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) {
    problem = "symbolic link to nothing";
    return std::nullopt;
  }
  struct stat st {};
  const bool statted = ::fstat(fd, &st) == 0;
  const std::string real = RealPathOf(fd);
  ::close(fd);
  if (statted && S_ISDIR(st.st_mode)) return std::nullopt;
  if (!statted || !S_ISREG(st.st_mode) || real.empty()) {
    problem = "symbolic link to what is not a regular file";
    return std::nullopt;
  }
  if (LeavesTheTreeWhenCuring(session, real)) {
    problem = kLinkLeavesTheTree;
    return std::nullopt;
  }
  const size_t slash = real.find_last_of('/');
  LinkedFile linked{DirectoryHandle::OpenPath(slash == 0 ? "/" : real.substr(0, slash)), real.substr(slash + 1),
                    FileIdentity{st.st_dev, st.st_ino}};
  if (!linked.folder.IsOpen()) {
    problem = "symbolic link to what can not be opened";
    return std::nullopt;
  }
  return linked;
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
    const WalkRules& rules = session.walkRules;
    if (!rules.excludedFiles.empty() &&
        MatchesAnyPattern(rules.excludedFiles, entry.name, PathBelowTarget(folder, entry.name))) {
      continue;
    }
    const std::string hostPath = HostJoin(folder.hostPath, entry.name);
    const bool followed = entry.kind == EntryKind::Link && rules.followLinks;
    if (entry.kind != EntryKind::File && !followed) {
      WalkNotChecked(session, window, hostPath,
                     entry.kind == EntryKind::Link ? "symbolic link (not followed)" : "not a regular file");
      continue;
    }
    std::optional<LinkedFile> linked;
    if (followed) {
      std::string problem;
      linked = ResolveLinkedFile(session, folder, entry.name, problem);
      if (!linked) {
        if (!problem.empty()) WalkNotChecked(session, window, hostPath, problem);
        continue;
      }
    }
    PutNameBehindPathEnd(rs, entry.name);
    rs.hostPath = hostPath;
    window.RepaintPathPanel();
    if (pollFirst && StopRequested(window)) return false;
    FileToCheck file;
    file.directory = linked ? &linked->folder : &folder.handle;
    file.name = linked ? linked->name : entry.name;
    file.hostPath = hostPath;
    file.listed = linked ? &linked->identity : &entry.identity;
    file.folders = folder.folders;
    file.byContent = byContent;
    if (byContent) ++session.stats.filesLookedAt;
    CheckWalkedFile(session, window, file);
    if (!pollFirst && StopRequested(window)) return false;
    window.RepaintStatsPanel();
  }
  return true;
}

bool EnterFolder(ScanSession& session, ScanWindow& window, const WalkFolder& parent, const std::string& name,
                 const DirectoryHandle& handle, OpenFailure why);

// A subdirectory and everything below it, opened relative to its parent
// without following a link, and only when it is still the folder listed.
bool ScanDirectory(ScanSession& session, ScanWindow& window, const WalkFolder& parent, const DirectoryEntry& entry) {
  OpenFailure why = OpenFailure::None;
  const DirectoryHandle handle = parent.handle.OpenChild(entry.name, &entry.identity, &why);
  return EnterFolder(session, window, parent, entry.name, handle, why);
}

// A folder a followed link leads to, unless it is one the walk is already
// in (a loop) or, when curing, lies outside the scanned folder.
bool ScanLinkedDirectory(ScanSession& session, ScanWindow& window, const WalkFolder& parent,
                         const DirectoryEntry& entry) {
  OpenFailure why = OpenFailure::None;
  const DirectoryHandle handle = parent.handle.OpenChildFollowingLinks(entry.name, &why);
  if (!handle.IsOpen()) return true;  // not a folder: the files' loop took it, when it was one to check
  const std::string hostPath = HostJoin(parent.hostPath, entry.name);
  // A folder the walk is inside, or one holding the scanned folder: the walk
  // would come back here.
  bool loop = false;
  for (const WalkFolder* up = &parent; up != nullptr && !loop; up = up->parent) {
    loop = up->handle.identity() == handle.identity();
  }
  const std::string real = RealPathOf(handle.fd());
  if (loop || (!real.empty() && IsWithin(session.runState.targetRealPath, real))) {
    WalkNotChecked(session, window, hostPath, "symbolic link loop (a folder it is inside)");
    return true;
  }
  if (LeavesTheTreeWhenCuring(session, real)) {
    WalkNotChecked(session, window, hostPath, kLinkLeavesTheTree);
    return true;
  }
  return EnterFolder(session, window, parent, entry.name, handle, why);
}

// The walk goes into a subfolder just opened (or said why it could not).
bool EnterFolder(ScanSession& session, ScanWindow& window, const WalkFolder& parent, const std::string& name,
                 const DirectoryHandle& handle, OpenFailure why) {
  ScanRunState& rs = session.runState;
  const std::string hostPath = HostJoin(parent.hostPath, name);
  const auto entries = handle.IsOpen() ? handle.List(&why) : std::nullopt;
  if (!entries) {
    WalkNotChecked(session, window, hostPath, FailureText(why));
    return true;
  }
  if (handle.onKernelFilesystem()) {
    WalkNotChecked(session, window, hostPath, FailureText(OpenFailure::KernelFilesystem));
    return true;
  }
  if (BackupFolderIdentity(session) == handle.identity()) return true;
  MarkDirectoryEntered(session);
  PutNameBehindPathEnd(rs, name);
  rs.pathBuffer += '\\';
  rs.pathEnd = rs.pathBuffer.size() - 1;
  rs.hostPath = hostPath;
  window.RepaintPathPanel();
  if (StopRequested(window)) return false;

  auto folders = std::make_shared<std::vector<std::string>>();
  if (parent.folders) *folders = *parent.folders;
  folders->push_back(name);
  WalkFolder folder{handle, *entries, hostPath, std::move(folders), &parent};
  if (!ScanTree(session, window, folder, /*isTarget=*/false)) return false;

  // pathEnd back to the backslash before this directory's name.
  rs.pathEnd = rs.pathEnd == 0 ? 0 : rs.pathBuffer.find_last_of('\\', rs.pathEnd - 1);
  rs.pathBuffer.resize(rs.pathEnd + 1);
  return true;
}

// The subdirectories of a folder in byte order, each scanned completely from
// the one listing of the folder. Folders the user excluded are left out;
// so are, by the desktop program's rule, those whose names begin with '.',
// and said.
bool ScanSubdirectories(ScanSession& session, ScanWindow& window, const WalkFolder& folder) {
  const WalkRules& rules = session.walkRules;
  for (const DirectoryEntry& entry : folder.entries) {
    const bool followed = entry.kind == EntryKind::Link && rules.followLinks;
    if (entry.kind != EntryKind::Directory && !followed) continue;
    if (!rules.excludedFolders.empty() &&
        MatchesAnyPattern(rules.excludedFolders, entry.name, PathBelowTarget(folder, entry.name))) {
      continue;
    }
    if (!rules.enterDotFolders && entry.name.front() == '.') {
      WalkNotChecked(session, window, HostJoin(folder.hostPath, entry.name), "folder name begins with '.'");
      continue;
    }
    const bool goOn = followed ? ScanLinkedDirectory(session, window, folder, entry)
                               : ScanDirectory(session, window, folder, entry);
    if (!goOn) return false;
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

// Opens a target named on the host as it is. The run's path buffer shows
// its DOS form where it has one.
bool EnterHostTarget(ScanSession& session, ScanWindow& window, DirectoryHandle& target, std::string& hostPath) {
  ScanRunState& rs = session.runState;
  hostPath = rs.hostTarget;
  rs.pathBuffer = ToUpperAscii(session.dos.ToDosPath(hostPath).value_or(hostPath));
  rs.pathPart = (rs.pathBuffer.size() >= 2 && rs.pathBuffer[1] == ':') ? 2 : 0;
  if (rs.pathPart == 2) rs.targetDrive = rs.pathBuffer[0];
  rs.hostPath = hostPath;
  OpenFailure why = OpenFailure::None;
  target = DirectoryHandle::OpenPath(hostPath, &why);
  if (target.IsOpen()) return true;
  if (why != OpenFailure::Vanished && session.onNotChecked) {
    ReportNotChecked(session, hostPath, FailureText(why));
  } else {
    window.ShowMessage(kMainCaption, "Path not found.", MessageIcon::Stop);
  }
  return false;
}

// Resolves the target as typed (upper case is for display only) and opens
// it. False, with its message shown, when the drive or the path does not exist.
bool EnterTarget(ScanSession& session, ScanWindow& window, DirectoryHandle& target, std::string& hostPath) {
  ScanRunState& rs = session.runState;
  DosServices& dos = session.dos;
  if (!rs.hostTarget.empty()) return EnterHostTarget(session, window, target, hostPath);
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
    } else if (BackupFolderIdentity(session) == target.identity()) {
      // The backup folder itself: nothing in it is ever checked or cured.
    } else if (!StopRequested(window)) {
      std::optional<ParallelChecks> parallel;
      if (UsesParallelChecks(session) && !session.onTarget) parallel.emplace(session, session.jobs);
      rs.parallelChecks = parallel ? &*parallel : nullptr;
      rs.targetRealPath = RealPathOf(target.fd());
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
