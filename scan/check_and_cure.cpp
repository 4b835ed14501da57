#include "scan/check_and_cure.h"

#include <sys/stat.h>

#include <memory>
#include <optional>

#include "engine/io/cached_file.h"
#include "engine/io/memory_file.h"
#include "engine/containers/container_check.h"
#include "engine/io/recording_file.h"
#include "scan/cure_commit.h"
#include "scan/inner_path.h"
#include "scan/package_cure.h"
#include "scan/upper_case.h"

namespace zurn {
namespace {

constexpr const char* kUnfinishedCheckReason = "too much VBA project data to search in full";
constexpr const char* kPasswordReason = "password-protected (its macros can not be read)";
// Why a check could not finish: what the check said, else the one reason the
// document check alone gives.
std::string UnfinishedReason(const std::string& said) { return said.empty() ? kUnfinishedCheckReason : said; }

constexpr int kListPadWidth = 70;  // pixels: a narrower first line gets 13 or 26 spaces

// The write test: seek to the end and write nothing there.
bool CanWrite(FileIO* file) {
  if (file == nullptr) return false;
  const int64_t size = file->Size();
  if (size < 0 || !file->Seek(static_cast<uint64_t>(size))) return false;
  return file->Write("", 0) == 0;
}

// The file name of a path; the DOS layer takes '/' as a separator as well as
// '\\', so a host path given in quiet mode also shows only its name.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FirstListLine(const ScanWindow& window, const std::string& shownPath, bool virusFound,
                          CheckResult result) {
  std::string line = " " + shownPath;
  if (window.MeasureTextWidth(line) < kListPadWidth) {
    line.append(13, ' ');
    if (window.MeasureTextWidth(line) < kListPadWidth) line.append(13, ' ');
  }
  line += "\t ";
  if (virusFound) {
    line += "- virus found !";
  } else if (result == CheckResult::FileError) {
    line += "- File error (open, read or other).";
  } else if (result == CheckResult::NotCompound) {
    line += "- Not Word file or Excel file.";
  } else if (result == CheckResult::PasswordProtected) {
    line += "- File was not checked.";
  } else {
    line += "- Not infected.";
  }
  return line;
}

std::string SecondListLine(const std::string& virusName, int8_t removalStatus, bool writeProtected) {
  std::string line = "\t\"" + virusName + "\"      ";
  if (removalStatus == kMacroRemoved || removalStatus == kMacrosDisabled) {
    line += "- Removed.";
  } else if (removalStatus == kNotRemovable && !writeProtected) {
    line += "- NON-REMOVABLE.";
  } else if (removalStatus == kNotRemovable) {
    line += "- WRITE-PROTECTED.";
  } else {
    line += "- NOT REMOVED !";
  }
  return line;
}

void ApplyVirusFoundAnswer(DialogAnswer answer, ScanWindow& window, ScanOptions& options) {
  switch (answer) {
    case DialogAnswer::Yes:
      window.removeConfirmed = 1;
      break;
    case DialogAnswer::No:
      window.removeConfirmed = 0;
      break;
    case DialogAnswer::YesToAll:
      window.removeConfirmed = 1;
      options.scanMode = kRemoveAlways;
      break;
    case DialogAnswer::NoToAll:
      window.removeConfirmed = 0;
      options.scanMode = kScanOnly;
      break;
  }
}

// How a file ended: what its list lines, report entry and JSON line say.
struct FileVerdict {
  bool virusFound = false;
  std::string virusName;  // "" when no virus was found
  CheckResult result = CheckResult::NotChecked;
  int8_t removalStatus = kRemovalNone;
  bool writeProtected = false;
  std::string cureError;
  FoundIn foundIn = FoundIn::Nothing;  // which search found the virus
  std::string inner;                   // where inside the file, "" in the file itself
};

// The outcome of a counted file: the virus counters, the list lines, the
// report entry (under the directory of `pathBuffer`) and the observer. A
// password-protected document is listed, and counted as not checked. True
// when the file was listed.
bool PresentVerdict(ScanSession& session, ScanWindow& window, const FileToCheck& target, const std::string& path,
                    const std::string& pathBuffer, const FileVerdict& v, bool quiet) {
  const ScanOptions& options = session.options;
  const std::string shownPath = ToUpperAscii(path);
  if (v.virusFound) ++session.stats.filesInfected;
  const bool notChecked = !v.virusFound && v.result == CheckResult::PasswordProtected;
  if (notChecked) {
    --session.stats.filesScanned;
    ++session.stats.notChecked;
  }
  const bool listed =
      !quiet && (v.virusFound || options.fullReport == 1 || v.result == CheckResult::PasswordProtected);
  if (listed) {
    window.AppendResultLine(FirstListLine(window, shownPath, v.virusFound, v.result));
    if (v.virusFound) window.AppendResultLine(SecondListLine(v.virusName, v.removalStatus, v.writeProtected));
    if (v.virusFound && !v.inner.empty()) window.AppendResultLine("\t  in " + ShortInnerPath(v.inner));
    window.RepaintResultList();
  }
  const bool removed = v.removalStatus == kMacroRemoved || v.removalStatus == kMacrosDisabled;
  if (listed) {
    if (removed) ++session.stats.filesRemoved;
    if (options.reportEnabled != 0 && session.report.IsOpen()) {
      session.report.WriteFileEntry(ToUpperAscii(pathBuffer), shownPath, v.virusFound, v.virusName,
                                    v.removalStatus, v.result, v.inner);
    }
  }
  if (session.onFileChecked && !quiet) {
    FileOutcome outcome;
    outcome.path = path;
    outcome.hostPath = target.hostPath;
    outcome.listed = listed;
    outcome.virusFound = v.virusFound;
    outcome.virusName = v.virusName;
    outcome.result = v.result;
    outcome.removalStatus = v.removalStatus;
    outcome.writeProtected = v.writeProtected;
    outcome.cureError = v.cureError;
    outcome.foundIn = v.virusFound ? v.foundIn : FoundIn::Nothing;
    if (notChecked) outcome.notCheckedReason = kPasswordReason;
    outcome.inner = v.virusFound ? v.inner : std::string();
    session.onFileChecked(outcome);
  }
  return listed;
}

// Another name of a file the run checked under `first`: nothing is counted;
// the name is listed, as the first was, saying which file it is.
void PresentOtherName(ScanSession& session, const FileToCheck& target, const ScanSession::FirstName& first) {
  if (!session.onFileChecked) return;
  FileOutcome outcome;
  outcome.path = target.name;
  outcome.hostPath = target.hostPath;
  outcome.listed = first.listed;
  outcome.result = CheckResult::NotChecked;
  outcome.sameFileAs = first.hostPath;
  session.onFileChecked(outcome);
}

// The whole file, for a cure that writes it anew; null when it cannot be read
// or is larger than a container is ever unpacked.
std::unique_ptr<MemoryFile> ReadWholeFile(FileIO& file) {
  const int64_t size = file.Size();
  if (size < 0 || static_cast<uint64_t>(size) > containers::ContainerLimits{}.maxBytesPerFile || !file.Seek(0)) {
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (file.Read(bytes.data(), bytes.size()) != size) return nullptr;
  return std::make_unique<MemoryFile>(std::move(bytes));
}

// The removal status once a virus is found: an encrypted macro project that is
// neither a VBA project nor a workbook cannot be removed; otherwise the status
// the check left (the '!' rule may have set non-removable) stands.
int8_t StatusOnDetection(const FileFlags& flags, uint8_t hasVbaOrWorkbook) {
  if (flags.vbaCurFlag != 0 && hasVbaOrWorkbook == 0) return kNotRemovable;
  return flags.removalStatus;
}

// One file on the per-file check's road: what its cure works with, from the
// first check to the outcome.
struct FileOnRoad {
  FileOnRoad(ScanSession& s, ScanWindow& w, const FileToCheck& t, std::string shown, std::string buffer)
      : session(s),
        window(w),
        target(t),
        path(std::move(shown)),
        pathBuffer(std::move(buffer)),
        quiet(s.startup.interactive == 0),
        flags(FreshFileFlags(s.startup.overwriteMacroText)) {}
  FileOnRoad(const FileOnRoad&) = delete;
  FileOnRoad& operator=(const FileOnRoad&) = delete;

  ScanSession& session;
  ScanWindow& window;
  const FileToCheck& target;
  const std::string path;        // shown (upper-cased) and, in quiet mode, deleted by
  const std::string pathBuffer;  // the run's path buffer when the walk met the file
  const bool quiet;

  FileIdentity identity;
  nlink_t links = 1;  // names of the file when it was opened
  std::unique_ptr<PosixFile> file;       // the handle checked, then the one the cure writes through
  std::unique_ptr<FileIO> view;          // an unfinished cure's original, seen without writing
  std::unique_ptr<RecordingFile> layer;  // the removals, written all or nothing at the end
  std::unique_ptr<MemoryFile> package;   // a package's cure writes it whole: the package as cured so far
  FileIO* checked = nullptr;             // what the checks read: the file, the view, the layer or the package
  FileFlags flags;
  std::optional<ScanContext> ctx;
  CachedFile cache{nullptr, kScanCacheLimits};  // every check reads through it
  bool virusFound = false;
  bool writeProtected = false;
  std::string cureError;
  std::string foundInner;  // where inside the file the virus was first found

  const std::string& HostPathOr(const std::string& fallback) const {
    return target.hostPath.empty() ? fallback : target.hostPath;
  }
};

// Opens the file and settles a cure that a killed run left unfinished: its
// original bytes come back before anything is judged. A scan that may not
// write judges the original through a view and leaves the journal for a run
// that may. False, with the file said not checked, when it cannot go on.
bool OpenAndSettleJournal(FileOnRoad& f) {
  OpenFailure why = OpenFailure::None;
  struct stat opened {};  // identity and length
  f.file = OpenUnderMonitorStandAside(f.target, why, opened);
  if (!f.file) {
    ReportNotChecked(f.session, f.target.hostPath, FailureText(why == OpenFailure::None ? OpenFailure::Other : why));
    return false;
  }
  f.identity = {opened.st_dev, opened.st_ino};
  f.links = opened.st_nlink;
  CureJournalRecord unfinished;
  const CureJournalFolder* journal = JournalFolder(f.session);
  const JournalLookup lookup =
      journal ? journal->Find(f.identity, static_cast<uint64_t>(opened.st_size), unfinished) : JournalLookup::None;
  if (lookup == JournalLookup::NotTrusted) {
    ReportNotChecked(f.session, f.target.hostPath,
                     "the undo journal of an unfinished cure is not the running user's own");
    return false;
  }
  if (lookup == JournalLookup::Unusable || (lookup == JournalLookup::Found && !JournalMatches(*f.file, unfinished))) {
    ReportNotChecked(f.session, f.target.hostPath, "the undo journal of an unfinished cure does not match the file");
    return false;
  }
  if (lookup == JournalLookup::Found) {
    if (f.session.options.scanMode != kScanOnly || f.quiet) {  // a run that may cure
      f.file.reset();  // our own shared lock would refuse the exclusive one
      f.file = f.target.directory->OpenFile(f.target.name, FileAccess::ReadWrite, &f.identity, &why);
      if (!f.file || !UndoCure(f.session, *f.file, unfinished)) {
        ReportNotChecked(f.session, f.target.hostPath, "an unfinished cure could not be undone");
        return false;
      }
    } else if (unfinished.resized) {
      // A package written again: the original is the journal's whole copy.
      f.view = std::make_unique<MemoryFile>(unfinished.regions.at(0).original);
    } else {
      auto layered = std::make_unique<RecordingFile>(*f.file);
      for (const JournalRegion& r : unfinished.regions) layered->Place(r.offset, r.original);
      f.view = std::move(layered);
    }
  }
  f.checked = f.view ? static_cast<FileIO*>(f.view.get()) : f.file.get();
  return true;
}

// Counts the file and readies its flags and the window for the first check.
void PrepareFirstCheck(FileOnRoad& f) {
  ++f.session.stats.filesScanned;
  const DocumentEngine& engine = f.session.engine;
  if (f.quiet) {
    f.window.ShowProgressPopup();
    f.session.options.scanMode = kScanOnly;
    const std::string shownPath = ToUpperAscii(f.path);
    f.window.dialogFileName = FileNameOf(shownPath);
    engine.decideTemplateClearing(f.flags, shownPath.size() < 4 ? shownPath : shownPath.substr(shownPath.size() - 4));
  } else {
    engine.decideTemplateClearing(f.flags, f.path);
  }
  f.window.removeConfirmed = 0;
  if (f.session.options.scanMode == kRemoveAlways) f.window.removeConfirmed = 1;
}

// After the first check found a virus that may be removed: asks whether to
// remove it, where the mode asks. False when, in quiet mode, the user said no:
// nothing more is done (no list, no report, no delete question).
bool AskAboutVirus(FileOnRoad& f) {
  ScanWindow& window = f.window;
  ScanOptions& options = f.session.options;
  if (f.quiet) {
    window.dialogVirusText = "\"" + std::string(f.ctx->VirusName()) + "\"";
    window.Bell();
    ApplyVirusFoundAnswer(window.RunRemoveVirusDialog(), window, options);
    window.RepaintProgressPopup();
    return window.removeConfirmed != 0;
  }
  if (options.scanMode == kAskBeforeRemoving) {
    window.dialogFileName = ToUpperAscii(f.path);
    window.dialogHostPath = f.HostPathOr(f.session.dos.ToHostPath(f.path).value_or(f.path));
    window.dialogVirusText = "\"" + std::string(f.ctx->VirusName()) + "\"";
    window.Bell();
    ApplyVirusFoundAnswer(window.RunVirusFoundDialog(), window, options);
    window.RepaintResultList();
  }
  return true;
}

// Reopens the very file that was checked for writing, and puts the layer the
// removals go into in front of it. False (the file not removable, and said
// when another file took its name) when it cannot be written.
bool OpenCureLayer(FileOnRoad& f) {
  OpenFailure why = OpenFailure::None;
  f.file.reset();  // our own shared lock would refuse the exclusive one
  f.file = f.target.directory->OpenFile(f.target.name, FileAccess::ReadWrite, &f.identity, &why);
  if (!CanWrite(f.file.get())) {
    if (why == OpenFailure::Changed) f.cureError = FailureText(why);
    f.flags.removalStatus = kNotRemovable;
    f.writeProtected = true;
    return false;
  }
  if (!f.ctx->inner.empty()) {
    f.package = ReadWholeFile(*f.file);
    if (!f.package) {
      f.cureError = "can not read the document";
      f.flags.removalStatus = ToStatus(RemovalResult::RemovalFailed);
      return false;
    }
    f.checked = f.package.get();
  } else {
    f.layer = std::make_unique<RecordingFile>(*f.file);
    f.checked = f.layer.get();
  }
  f.ctx->file = f.cache.Attach(f.checked);
  return true;
}

// The check found a virus: removes one infected macro into the layer, when
// the status, the mode and the answer allow. False when nothing was removed.
bool RemoveOnce(FileOnRoad& f, bool firstPass) {
  ScanContext& ctx = *f.ctx;
  if (!f.virusFound) f.foundInner = ctx.inner;  // the re-check after a cure finds it no more
  f.virusFound = true;
  f.flags.removalStatus = StatusOnDetection(f.flags, ctx.hasVbaOrWorkbook);
  if (f.flags.removalStatus == kNotRemovable) return false;
  if (!f.quiet && f.session.options.scanMode == kScanOnly) return false;
  if (f.window.removeConfirmed == 0) return false;
  if (!f.layer && !f.package && !OpenCureLayer(f)) return false;
  const DocumentEngine& engine = f.session.engine;
  RemovalResult r;
  if (!ctx.inner.empty()) {
    r = f.package ? CurePackageMember(engine, f.session.virusTable, f.session.startup.overwriteMacroText, *f.package,
                                      ctx.inner)
                  : RemovalResult::RemovalFailed;
    ctx.file = f.cache.Attach(f.checked);  // the package's bytes were replaced
  } else {
    r = engine.RemoveFoundMacro(ctx);
  }
  if (f.flags.removalStatus == kMacroRemoved || firstPass) f.flags.removalStatus = ToStatus(r);
  f.checked->Seek(0);
  return true;
}

// From the first check on: removals on the layer, each followed by a check of
// the layer, until the document is clean or nothing more can be removed.
void RemoveUntilClean(FileOnRoad& f) {
  for (int pass = 1;; ++pass) {
    if (pass > 1) CheckDocument(f.session.engine, *f.ctx, f.cache, f.checked);
    const bool infected = f.ctx->result == CheckResult::Infected;
    if (infected && !RemoveOnce(f, /*firstPass=*/pass == 1)) break;
    if (!infected || f.flags.removalStatus == kNotRemovable) break;
    if (pass >= kMaxCurePasses) {
      // Still infected after every pass we allow: the cure did not take.
      f.flags.removalStatus = ToStatus(RemovalResult::RemovalFailed);
      break;
    }
  }
}

// The removals reach the document in one step, or none of them does.
void CommitRemovals(FileOnRoad& f) {
  static const std::vector<std::string> kTopFolder;
  if (f.package) {
    std::string error;
    if (!CommitRewrite(f.session, *f.file, f.identity, f.package->bytes(),
                       f.target.folders ? *f.target.folders : kTopFolder, f.target.name, error)) {
      f.cureError = error;
      f.flags.removalStatus = ToStatus(RemovalResult::RemovalFailed);
    }
  }
  if (!f.layer) return;
  std::string error;
  if (!CommitCure(f.session, *f.file, f.identity, *f.layer, f.target.folders ? *f.target.folders : kTopFolder,
                  f.target.name, error)) {
    f.cureError = error;
    f.flags.removalStatus = ToStatus(RemovalResult::RemovalFailed);
  }
}

// Quiet mode: a file cleaned into disabled macros ends silently, and so does
// one whose removal the re-check confirmed (the question would call a good
// document incurable); any other outcome offers to delete it.
void OfferToDelete(FileOnRoad& f, const std::string& virusName) {
  if (f.flags.removalStatus == kMacrosDisabled) return;
  const bool cureConfirmed = f.virusFound && f.flags.removalStatus == kMacroRemoved &&
                             (f.ctx->result == CheckResult::Clean || f.ctx->result == CheckResult::NoMacros);
  if (cureConfirmed) return;
  ScanWindow& window = f.window;
  window.dialogVirusText = "\"" + (f.virusFound ? virusName : f.session.startup.quietVirusName) + "\"";
  window.Bell();
  ApplyVirusFoundAnswer(window.RunDeleteFileDialog(), window, f.session.options);
  window.RepaintProgressPopup();
  if (window.removeConfirmed == 1) f.session.dos.Delete(f.path);
}

// The outcome: listed, reported and counted. A check that could not finish,
// with no virus found, is never called clean: the file is said not checked.
void Conclude(FileOnRoad& f) {
  const ScanContext& ctx = *f.ctx;
  if (!f.virusFound && !f.quiet && ctx.result == CheckResult::NotChecked) {
    --f.session.stats.filesScanned;
    f.file.reset();
    ReportNotChecked(f.session, f.HostPathOr(f.path), UnfinishedReason(ctx.notCheckedReason));
    return;
  }
  const std::string virusName = f.virusFound ? std::string(ctx.VirusName()) : std::string();
  const bool listed = PresentVerdict(f.session, f.window, f.target, f.path, f.pathBuffer,
                                     {f.virusFound, virusName, ctx.result, f.flags.removalStatus, f.writeProtected,
                                      f.cureError, f.virusFound ? ctx.foundIn : FoundIn::Nothing, f.foundInner},
                                     f.quiet);
  if (f.links > 1 && f.session.checkEachFileOnce) {
    f.session.filesWithSeveralNames.try_emplace({f.identity.device, f.identity.inode},
                                                ScanSession::FirstName{f.HostPathOr(f.path), listed, f.links - 1});
  }
  f.file.reset();
  if (f.quiet) OfferToDelete(f, virusName);
}

// The whole road of one file on this thread, from its open.
void CheckAndCure(ScanSession& session, ScanWindow& window, const FileToCheck& target, const std::string& path,
                  const std::string& pathBuffer) {
  if (!session.engine.IsBound()) return;  // a session without an engine checks nothing
  FileOnRoad f(session, window, target, path, pathBuffer);
  if (!OpenAndSettleJournal(f)) return;
  if (target.byContent && !containers::IsDocumentOrContainer(*f.checked)) return;  // looked at, no document
  PrepareFirstCheck(f);
  f.ctx.emplace(*f.checked, session.virusTable, f.flags);
  CheckDocument(session.engine, *f.ctx, f.cache, f.checked);
  const bool removable = f.ctx->result == CheckResult::Infected && f.flags.removalStatus != kNotRemovable;
  if (removable && !AskAboutVirus(f)) return;
  RemoveUntilClean(f);
  CommitRemovals(f);
  Conclude(f);
}

// The cure of a file found infected by a check made before (on a worker, or
// just now by CheckFileOnce): goes on from that check's state; the cure
// reopens the very file that was checked.
void CureFromCheck(ScanSession& session, ScanWindow& window, const FileToCheck& target, const std::string& pathBuffer,
                   const CheckedFile& checked) {
  FileOnRoad f(session, window, target, target.name, pathBuffer);
  f.identity = checked.identity;
  f.flags = checked.flags;
  f.ctx.emplace(*checked.infectedContext);
  f.ctx->flags = &f.flags;
  f.ctx->file = nullptr;  // the cure attaches its layer
  ++session.stats.filesScanned;
  window.removeConfirmed = session.options.scanMode == kRemoveAlways ? 1 : 0;
  const bool removable = f.flags.removalStatus != kNotRemovable;
  if (removable) AskAboutVirus(f);
  RemoveUntilClean(f);
  CommitRemovals(f);
  Conclude(f);
}

}  // namespace

void ReportNotChecked(ScanSession& session, const std::string& hostPath, const std::string& reason) {
  ++session.stats.notChecked;
  if (session.onNotChecked) session.onNotChecked({hostPath, reason});
}

void CheckAndCureFile(ScanSession& session, ScanWindow& window, const std::string& path) {
  if (!session.engine.IsBound()) return;
  const auto host = session.dos.ToHostPath(path);
  if (!host) {
    ReportNotChecked(session, path, FailureText(OpenFailure::Vanished));
    return;
  }
  const size_t slash = host->find_last_of('/');
  DirectoryHandle directory = DirectoryHandle::OpenPath(slash == 0 ? "/" : host->substr(0, slash));
  FileToCheck target;
  target.directory = &directory;
  target.name = host->substr(slash + 1);
  target.hostPath = *host;
  CheckAndCure(session, window, target, path, session.runState.pathBuffer);
}

void CheckAndCureFileAt(ScanSession& session, ScanWindow& window, const FileToCheck& target) {
  if (!session.engine.IsBound()) return;
  if (session.startup.interactive == 0) {
    CheckAndCure(session, window, target, target.name, session.runState.pathBuffer);
    return;
  }
  // The first check is the one the workers make; what follows is the same
  // too. The walk's thread checks file after file through one cache, whose
  // head buffer is then allocated once.
  thread_local CachedFile cache(nullptr, kScanCacheLimits);
  const CheckedFile checked = CheckFileOnce(session.engine, session.virusTable, JournalFolder(session),
                                            session.startup.overwriteMacroText, target, cache);
  PresentCheckedFile(session, window, target, session.runState.pathBuffer, checked);
}

void PresentCheckedFile(ScanSession& session, ScanWindow& window, const FileToCheck& target,
                        const std::string& pathBuffer, const CheckedFile& checked) {
  // A file the first check left alone (it could not be opened, an unfinished
  // cure's journal stands for it) takes the whole road here.
  if (!checked.checked) {
    if (checked.severalNames && session.checkEachFileOnce) {
      const auto first = session.filesWithSeveralNames.find({checked.identity.device, checked.identity.inode});
      if (first != session.filesWithSeveralNames.end()) {
        PresentOtherName(session, target, first->second);
        if (--first->second.namesLeft == 0) session.filesWithSeveralNames.erase(first);
        return;
      }
    }
    CheckAndCure(session, window, target, target.name, pathBuffer);
    return;
  }
  if (checked.notADocument) return;  // looked at, and no document
  const bool infected = checked.result == CheckResult::Infected;
  if (infected && session.options.scanMode != kScanOnly) {
    CureFromCheck(session, window, target, pathBuffer, checked);
    return;
  }
  if (checked.result == CheckResult::NotChecked) {
    ReportNotChecked(session, target.hostPath, UnfinishedReason(checked.notCheckedReason));
    return;
  }
  ++session.stats.filesScanned;
  FileVerdict verdict{infected,           checked.virusName, checked.result, checked.flags.removalStatus,
                      /*writeProtected=*/false, "",          checked.foundIn, checked.inner};
  if (infected) verdict.removalStatus = StatusOnDetection(checked.flags, checked.hasVbaOrWorkbook);
  PresentVerdict(session, window, target, target.name, pathBuffer, verdict, /*quiet=*/false);
}

}  // namespace zurn
