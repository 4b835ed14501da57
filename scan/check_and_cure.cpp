#include "scan/check_and_cure.h"

#include <sys/stat.h>

#include <memory>

#include "engine/cached_file.h"
#include "engine/memory_file.h"
#include "engine/containers/container_check.h"
#include "engine/recording_file.h"
#include "scan/cure_commit.h"
#include "scan/inner_path.h"
#include "scan/package_cure.h"
#include "scan/upper_case.h"

namespace zurn {
namespace {

constexpr const char* kUnfinishedCheckReason = "too much VBA project data to search in full";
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
      options.scanMode = 2;
      break;
    case DialogAnswer::NoToAll:
      window.removeConfirmed = 0;
      options.scanMode = 0;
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
// report entry (under the directory of `pathBuffer`) and the observer.
void PresentVerdict(ScanSession& session, ScanWindow& window, const FileToCheck& target, const std::string& path,
                    const std::string& pathBuffer, const FileVerdict& v, bool quiet) {
  const ScanOptions& options = session.options;
  const std::string shownPath = ToUpperAscii(path);
  if (v.virusFound) ++session.stats.filesInfected;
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
    outcome.inner = v.virusFound ? v.inner : std::string();
    session.onFileChecked(outcome);
  }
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

// `path`: the name shown (upper-cased) and, in quiet mode, deleted by.
// `pathBuffer`: the run's path buffer when the walk met the file.
void CheckAndCure(ScanSession& session, ScanWindow& window, const FileToCheck& target, const std::string& path,
                  const std::string& pathBuffer);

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
  CheckAndCure(session, window, target, target.name, session.runState.pathBuffer);
}

void PresentCheckedFile(ScanSession& session, ScanWindow& window, const FileToCheck& target,
                        const std::string& pathBuffer, const CheckedFile& checked) {
  const bool infected = checked.result == CheckResult::Infected;
  // A file left unchecked (it may have been held only by another worker) is
  // checked here; a virus that may be removed is cured after a check of its
  // own, on this thread, as the walk would have.
  if (!checked.checked || (infected && session.options.scanMode != 0)) {
    CheckAndCure(session, window, target, target.name, pathBuffer);
    return;
  }
  if (checked.notADocument) return;  // looked at, and no document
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

namespace {

void CheckAndCure(ScanSession& session, ScanWindow& window, const FileToCheck& target, const std::string& path,
                  const std::string& pathBuffer) {
  const DocumentEngine& engine = session.engine;
  if (!engine.IsBound()) return;  // a session without an engine checks nothing
  ScanOptions& options = session.options;
  const bool quiet = session.startup.interactive == 0;

  // Start.
  bool virusFound = false;
  bool firstPass = true;
  bool writeProtected = false;
  FileFlags flags = FreshFileFlags(session.startup.overwriteMacroText);
  const std::string shownPath = ToUpperAscii(path);

  OpenFailure why = OpenFailure::None;
  struct stat opened {};  // identity and length
  std::unique_ptr<PosixFile> file = OpenUnderMonitorStandAside(target, why, opened);
  if (!file) {
    ReportNotChecked(session, target.hostPath, FailureText(why == OpenFailure::None ? OpenFailure::Other : why));
    return;
  }
  const FileIdentity identity{opened.st_dev, opened.st_ino};
  // The cure writes only through a handle of this very file, opened when a
  // removal is about to happen.
  const auto openForWriting = [&]() {
    file.reset();  // our own shared lock would refuse the exclusive one
    return target.directory->OpenFile(target.name, FileAccess::ReadWrite, &identity, &why);
  };

  // A cure that a killed run left unfinished: its original bytes come back
  // before anything is judged. A scan that may not write judges the original
  // through a layer and leaves the journal for a run that may.
  std::unique_ptr<FileIO> view;
  CureJournalRecord unfinished;
  const CureJournalFolder* journal = JournalFolder(session);
  const JournalLookup lookup =
      journal ? journal->Find(identity, static_cast<uint64_t>(opened.st_size), unfinished) : JournalLookup::None;
  if (lookup == JournalLookup::Unusable || (lookup == JournalLookup::Found && !JournalMatches(*file, unfinished))) {
    ReportNotChecked(session, target.hostPath, "the undo journal of an unfinished cure does not match the file");
    return;
  }
  if (lookup == JournalLookup::Found) {
    if (options.scanMode != 0 || quiet) {  // a run that may cure
      file = openForWriting();
      if (!file || !UndoCure(session, *file, unfinished)) {
        ReportNotChecked(session, target.hostPath, "an unfinished cure could not be undone");
        return;
      }
    } else if (unfinished.resized) {
      // A package written again: the original is the journal's whole copy.
      view = std::make_unique<MemoryFile>(unfinished.regions.at(0).original);
    } else {
      auto layered = std::make_unique<RecordingFile>(*file);
      for (const JournalRegion& r : unfinished.regions) layered->Place(r.offset, r.original);
      view = std::move(layered);
    }
  }
  if (target.byContent && !containers::IsDocumentOrContainer(view ? static_cast<FileIO&>(*view) : *file)) return;
  ++session.stats.filesScanned;

  if (quiet) {
    window.ShowProgressPopup();
    options.scanMode = 0;
    window.dialogFileName = FileNameOf(shownPath);
    const std::string& p = shownPath;
    engine.decideTemplateClearing(flags, p.size() < 4 ? p : p.substr(p.size() - 4));
  } else {
    engine.decideTemplateClearing(flags, path);
  }
  window.removeConfirmed = 0;

  // Removals and the checks after them work on this layer; the document is
  // written once, all or nothing, after the last pass.
  std::unique_ptr<RecordingFile> layer;
  // A package's cure writes it whole: the package as cured so far, in memory.
  std::unique_ptr<MemoryFile> package;
  std::string foundInner;
  std::string cureError;
  FileIO* checked = view ? static_cast<FileIO*>(view.get()) : file.get();
  ScanContext ctx(*checked, session.virusTable, flags);
  CachedFile cache;  // every pass reads what it checks through it
  // Cure loop.
  for (int pass = 1;; ++pass) {
    if (options.scanMode == 2) window.removeConfirmed = 1;
    ctx.file = cache.Attach(checked);
    ctx.result = CheckResult::NotChecked;
    engine.checkDocument(ctx);

    const bool infected = ctx.result == CheckResult::Infected;
    if (infected && flags.removalStatus != kNotRemovable && firstPass) {
      if (quiet) {
        window.dialogVirusText = "\"" + std::string(ctx.VirusName()) + "\"";
        window.Bell();
        ApplyVirusFoundAnswer(window.RunRemoveVirusDialog(), window, options);
        window.RepaintProgressPopup();
        if (window.removeConfirmed == 0) return;  // nothing more: no list, no report, no delete question
      } else if (options.scanMode == 1) {
        window.dialogFileName = shownPath;
        window.dialogHostPath = target.hostPath.empty() ? session.dos.ToHostPath(path).value_or(path) : target.hostPath;
        window.dialogVirusText = "\"" + std::string(ctx.VirusName()) + "\"";
        window.Bell();
        ApplyVirusFoundAnswer(window.RunVirusFoundDialog(), window, options);
        window.RepaintResultList();
      }
    }

    if (infected) {
      if (!virusFound) foundInner = ctx.inner;  // the re-check after a cure finds it no more
      virusFound = true;
      flags.removalStatus = StatusOnDetection(flags, ctx.hasVbaOrWorkbook);
      if (flags.removalStatus == kNotRemovable) break;
      if (!quiet && options.scanMode == 0) break;
      if (window.removeConfirmed == 0) break;
      if (!layer && !package) {
        file = openForWriting();
        if (!CanWrite(file.get())) {
          // Another file under its name since the check: never written, and said.
          if (why == OpenFailure::Changed) cureError = FailureText(why);
          flags.removalStatus = kNotRemovable;
          writeProtected = true;
          break;
        }
        if (!ctx.inner.empty()) {
          package = ReadWholeFile(*file);
          if (!package) {
            cureError = "can not read the document";
            flags.removalStatus = ToStatus(RemovalResult::RemovalFailed);
            break;
          }
          checked = package.get();
        } else {
          layer = std::make_unique<RecordingFile>(*file);
          checked = layer.get();
        }
        ctx.file = cache.Attach(checked);
      }
      RemovalResult r;
      if (!ctx.inner.empty()) {
        r = package ? CurePackageMember(engine, session.virusTable, session.startup.overwriteMacroText, *package,
                                        ctx.inner)
                    : RemovalResult::RemovalFailed;
        ctx.file = cache.Attach(checked);  // the package's bytes were replaced
      } else if (ctx.hasVbaOrWorkbook != 0) {
        r = engine.removeWorkbookMacros(ctx);
      } else if (ctx.isWord97 != 0) {
        r = engine.removeWord97Macro(ctx, ctx.infectedMacroIndex);
      } else {
        r = engine.removeWord6Macro(ctx, ctx.infectedMacroIndex);
      }
      if (flags.removalStatus == kMacroRemoved || firstPass) flags.removalStatus = ToStatus(r);
      checked->Seek(0);
    }
    firstPass = false;
    if (!infected || flags.removalStatus == kNotRemovable) break;
    if (pass >= kMaxCurePasses) {
      // Still infected after every pass we allow: the cure did not take.
      flags.removalStatus = ToStatus(RemovalResult::RemovalFailed);
      break;
    }
  }

  if (package) {
    std::string error;
    static const std::vector<std::string> kTopFolder;
    if (!CommitRewrite(session, *file, identity, package->bytes(), target.folders ? *target.folders : kTopFolder,
                       target.name, error)) {
      cureError = error;
      flags.removalStatus = ToStatus(RemovalResult::RemovalFailed);
    }
  }
  if (layer) {
    std::string error;
    static const std::vector<std::string> kTopFolder;
    if (!CommitCure(session, *file, identity, *layer, target.folders ? *target.folders : kTopFolder, target.name,
                    error)) {
      // Nothing of the cure reached the document.
      cureError = error;
      flags.removalStatus = ToStatus(RemovalResult::RemovalFailed);
    }
  }

  // Outcome. A check that could not finish, with no virus found, is never
  // called clean: the file is listed as not checked.
  if (!virusFound && !quiet && ctx.result == CheckResult::NotChecked) {
    --session.stats.filesScanned;
    file.reset();
    ReportNotChecked(session, target.hostPath.empty() ? path : target.hostPath, UnfinishedReason(ctx.notCheckedReason));
    return;
  }
  const std::string virusName = virusFound ? std::string(ctx.VirusName()) : std::string();
  PresentVerdict(session, window, target, path, pathBuffer,
                 {virusFound, virusName, ctx.result, flags.removalStatus, writeProtected, cureError,
                  virusFound ? ctx.foundIn : FoundIn::Nothing, foundInner},
                 quiet);
  file.reset();
  if (!quiet) return;

  // Quiet mode: a file cleaned into disabled macros ends silently, and so does
  // one whose removal the re-check confirmed (the question would call a good
  // document incurable); any other outcome offers to delete it.
  if (flags.removalStatus == kMacrosDisabled) return;
  const bool cureConfirmed =
      virusFound && flags.removalStatus == kMacroRemoved &&
      (ctx.result == CheckResult::Clean || ctx.result == CheckResult::NoMacros);
  if (cureConfirmed) return;
  window.dialogVirusText =
      "\"" + (virusFound ? virusName : session.startup.quietVirusName) + "\"";
  window.Bell();
  ApplyVirusFoundAnswer(window.RunDeleteFileDialog(), window, options);
  window.RepaintProgressPopup();
  if (window.removeConfirmed == 1) session.dos.Delete(path);
}

}  // namespace

}  // namespace zurn
