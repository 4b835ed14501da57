#include "scan/check_and_cure.h"

#include <sys/stat.h>

#include <functional>
#include <memory>

#include "scan/file_check.h"
#include "scan/upper_case.h"

namespace zurn {
namespace {

constexpr int kListPadWidth = 70;  // pixels: a narrower first line gets 13 or 26 spaces

// Identity of an open file, to make sure the read-write reopen reaches the file
// that was checked and not one put under its name in between.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

bool Identify(const PosixFile& file, FileIdentity& id) {
  struct stat st {};
  if (fstat(file.fd(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

// Reopens for reading and writing; nullptr when that fails or the name now
// leads to another file.
std::unique_ptr<PosixFile> ReopenForWriting(const DosServices& dos, const std::string& path,
                                            const FileIdentity& checked) {
  auto file = dos.OpenDenyAll(path, OpenAccess::ReadWrite);
  FileIdentity now;
  if (!file || !Identify(*file, now) || now.device != checked.device || now.inode != checked.inode) {
    return nullptr;
  }
  return file;
}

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
};

// The outcome of a counted file: the virus counters, the list lines, the
// report entry and the observer. `hostPath` is read only when there is an
// observer to tell.
void PresentVerdict(ScanSession& session, ScanWindow& window, const WalkedFile& file, const FileVerdict& v,
                    bool quiet, const std::function<std::string()>& hostPath) {
  const ScanOptions& options = session.options;
  const std::string shownPath = ToUpperAscii(file.name);
  if (v.virusFound) ++session.stats.filesInfected;
  const bool listed =
      !quiet && (v.virusFound || options.fullReport == 1 || v.result == CheckResult::PasswordProtected);
  if (listed) {
    window.AppendResultLine(FirstListLine(window, shownPath, v.virusFound, v.result));
    if (v.virusFound) window.AppendResultLine(SecondListLine(v.virusName, v.removalStatus, v.writeProtected));
    window.RepaintResultList();
  }
  const bool removed = v.removalStatus == kMacroRemoved || v.removalStatus == kMacrosDisabled;
  if (listed) {
    if (removed) ++session.stats.filesRemoved;
    if (options.reportEnabled != 0 && session.report.IsOpen()) {
      session.report.WriteFileEntry(ToUpperAscii(file.pathBuffer), shownPath, v.virusFound, v.virusName,
                                    v.removalStatus, v.result);
    }
  }
  if (session.onFileChecked && !quiet) {
    FileOutcome outcome;
    outcome.path = file.name;
    outcome.hostPath = hostPath();
    outcome.listed = listed;
    outcome.virusFound = v.virusFound;
    outcome.virusName = v.virusName;
    outcome.result = v.result;
    outcome.removalStatus = v.removalStatus;
    outcome.writeProtected = v.writeProtected;
    session.onFileChecked(outcome);
  }
}

// The removal status once a virus is found: an encrypted macro project that is
// neither a VBA project nor a workbook cannot be removed; otherwise the status
// the check left (the '!' rule may have set non-removable) stands.
int8_t StatusOnDetection(const FileFlags& flags, uint8_t hasVbaOrWorkbook) {
  if (flags.vbaCurFlag != 0 && hasVbaOrWorkbook == 0) return kNotRemovable;
  return flags.removalStatus;
}

// The per-file check and cure of one file, reached by `walked.openPath`.
void CheckAndCure(ScanSession& session, ScanWindow& window, const WalkedFile& walked) {
  const std::string& path = walked.openPath;
  const DocumentEngine& engine = session.engine;
  if (!engine.IsBound()) return;  // a session without an engine checks nothing
  ScanOptions& options = session.options;
  const bool quiet = session.startup.interactive == 0;

  // Start.
  bool virusFound = false;
  bool firstPass = true;
  bool writeProtected = false;
  uint8_t virusFoundMark = 0;
  FileFlags flags = FreshFileFlags(session.startup.overwriteMacroText);
  const std::string shownPath = ToUpperAscii(walked.name);

  std::unique_ptr<PosixFile> file = OpenUnderMonitorStandAside(session.dos, path);
  FileIdentity identity;
  if (!file || !Identify(*file, identity)) return;  // skipped: not counted, not listed
  ++session.stats.filesScanned;

  if (quiet) {
    window.ShowProgressPopup();
    options.scanMode = 0;
    window.dialogFileName = FileNameOf(shownPath);
    const std::string& p = shownPath;
    engine.decideTemplateClearing(flags, p.size() < 4 ? p : p.substr(p.size() - 4));
  } else {
    engine.decideTemplateClearing(flags, walked.name);
  }
  window.removeConfirmed = 0;

  ScanContext ctx(*file, session.virusTable, flags);
  // Cure loop.
  for (int pass = 1;; ++pass) {
    if (options.scanMode == 2) window.removeConfirmed = 1;
    ctx.file = file.get();
    ctx.result = CheckResult::NotChecked;
    engine.checkDocument(ctx);

    file.reset();
    file = ReopenForWriting(session.dos, path, identity);
    ctx.file = file.get();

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
        window.dialogHostPath = session.dos.ToHostPath(path).value_or(path);
        window.dialogVirusText = "\"" + std::string(ctx.VirusName()) + "\"";
        window.Bell();
        ApplyVirusFoundAnswer(window.RunVirusFoundDialog(), window, options);
        window.RepaintResultList();
      }
    }

    if (infected) {
      virusFound = true;
      virusFoundMark = 2;
      flags.removalStatus = StatusOnDetection(flags, ctx.hasVbaOrWorkbook);
      if (flags.removalStatus == kNotRemovable) break;
      if (!quiet && options.scanMode == 0) break;
      if (window.removeConfirmed == 0) break;
      if (!CanWrite(file.get())) {
        flags.removalStatus = kNotRemovable;
        writeProtected = true;
        break;
      }
      RemovalResult r;
      if (ctx.hasVbaOrWorkbook != 0) {
        r = engine.removeWorkbookMacros(ctx);
      } else if (ctx.isWord97 != 0) {
        r = engine.removeWord97Macro(ctx, ctx.infectedMacroIndex);
      } else {
        r = engine.removeWord6Macro(ctx, ctx.infectedMacroIndex);
      }
      if (flags.removalStatus == kMacroRemoved || firstPass) flags.removalStatus = ToStatus(r);
      file->Seek(0);
    }
    firstPass = false;
    if (!infected || flags.removalStatus == kNotRemovable) break;
    if (pass >= kMaxCurePasses) {
      // Still infected after every pass we allow: the cure did not take.
      flags.removalStatus = ToStatus(RemovalResult::RemovalFailed);
      break;
    }
    if (!file) break;  // cannot happen after a passed write test; never check a closed file
  }

  // Outcome.
  const std::string virusName = virusFound ? std::string(ctx.VirusName()) : std::string();
  PresentVerdict(session, window, walked, {virusFound, virusName, ctx.result, flags.removalStatus, writeProtected},
                 quiet, [&] { return session.dos.ToHostPath(path).value_or(""); });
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
      "\"" + (virusFoundMark != 0 ? virusName : session.startup.quietVirusName) + "\"";
  window.Bell();
  ApplyVirusFoundAnswer(window.RunDeleteFileDialog(), window, options);
  window.RepaintProgressPopup();
  if (window.removeConfirmed == 1) session.dos.Delete(path);
}

}  // namespace

void CheckAndCureFile(ScanSession& session, ScanWindow& window, const std::string& path) {
  CheckAndCure(session, window, {path, path, session.runState.pathBuffer});
}

void PresentCheckedFile(ScanSession& session, ScanWindow& window, const WalkedFile& file,
                        const CheckedFile& checked) {
  const bool infected = checked.result == CheckResult::Infected;
  // A file left unchecked (it may have been held only by another worker, or
  // has other names) is checked here; a virus that may be removed is cured
  // after a check of its own, on this thread, as the walk would have.
  if (!checked.checked || (infected && session.options.scanMode != 0)) {
    CheckAndCure(session, window, file);
    return;
  }
  ++session.stats.filesScanned;
  FileVerdict verdict{infected, checked.virusName, checked.result, checked.flags.removalStatus, false};
  if (infected) verdict.removalStatus = StatusOnDetection(checked.flags, checked.hasVbaOrWorkbook);
  PresentVerdict(session, window, file, verdict, /*quiet=*/false, [&] { return checked.hostPath; });
}

}  // namespace zurn
