#include "scan/check_and_cure.h"

#include <sys/stat.h>

#include <memory>

#include "scan/resident_monitor.h"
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

std::unique_ptr<PosixFile> OpenUnderMonitorStandAside(const DosServices& dos, const std::string& path) {
  const bool monitorPresent = MonitorPresent();
  const MonitorEntry monitorEntry = GetMonitorEntry();
  if (monitorPresent) SuspendMonitor();
  if (monitorEntry != 0) SuspendMonitor(monitorEntry);
  auto file = dos.OpenDenyAll(path, OpenAccess::ReadOnly);
  // Resumed in the order of suspension, as the monitors expect.
  if (monitorPresent) ResumeMonitor();
  if (monitorEntry != 0) ResumeMonitor(monitorEntry);
  return file;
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

}  // namespace

void CheckAndCureFile(ScanSession& session, ScanWindow& window, const std::string& path) {
  const DocumentEngine& engine = session.engine;
  if (!engine.IsBound()) return;  // a session without an engine checks nothing
  ScanOptions& options = session.options;
  const bool quiet = session.startup.interactive == 0;

  // Start.
  bool virusFound = false;
  bool firstPass = true;
  bool writeProtected = false;
  uint8_t virusFoundMark = 0;
  FileFlags flags;
  flags.vbaCurFlag = 0;
  flags.overwriteMacroTextNow = session.startup.overwriteMacroText;
  flags.removalStatus = kRemovalNone;
  const std::string shownPath = ToUpperAscii(path);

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
    engine.decideTemplateClearing(flags, path);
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
        window.dialogVirusText = "\"" + std::string(ctx.VirusName()) + "\"";
        window.Bell();
        ApplyVirusFoundAnswer(window.RunVirusFoundDialog(), window, options);
        window.RepaintResultList();
      }
    }

    if (infected) {
      virusFound = true;
      virusFoundMark = 2;
      if (flags.vbaCurFlag != 0 && ctx.hasVbaOrWorkbook == 0) flags.removalStatus = kNotRemovable;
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
  if (virusFound) ++session.stats.filesInfected;
  const bool listed =
      !quiet && (virusFound || options.fullReport == 1 || ctx.result == CheckResult::PasswordProtected);
  if (listed) {
    window.AppendResultLine(FirstListLine(window, shownPath, virusFound, ctx.result));
    if (virusFound) window.AppendResultLine(SecondListLine(virusName, flags.removalStatus, writeProtected));
    window.RepaintResultList();
  }
  const bool removed = flags.removalStatus == kMacroRemoved || flags.removalStatus == kMacrosDisabled;
  if (listed) {
    if (removed) ++session.stats.filesRemoved;
    if (options.reportEnabled != 0 && session.report.IsOpen()) {
      session.report.WriteFileEntry(ToUpperAscii(session.runState.pathBuffer), shownPath, virusFound,
                                    virusName, flags.removalStatus, ctx.result);
    }
  }
  if (session.onFileChecked && !quiet) {
    FileOutcome outcome;
    outcome.path = path;
    outcome.hostPath = session.dos.ToHostPath(path).value_or("");
    outcome.listed = listed;
    outcome.virusFound = virusFound;
    outcome.virusName = virusName;
    outcome.result = ctx.result;
    outcome.removalStatus = flags.removalStatus;
    outcome.writeProtected = writeProtected;
    outcome.foundIn = virusFound ? ctx.foundIn : FoundIn::Nothing;
    session.onFileChecked(outcome);
  }
  file.reset();
  if (!quiet) return;

  // Quiet mode: a file cleaned into disabled macros ends silently; any other
  // outcome offers to delete it.
  if (flags.removalStatus == kMacrosDisabled) return;
  window.dialogVirusText =
      "\"" + (virusFoundMark != 0 ? virusName : session.startup.quietVirusName) + "\"";
  window.Bell();
  ApplyVirusFoundAnswer(window.RunDeleteFileDialog(), window, options);
  window.RepaintProgressPopup();
  if (window.removeConfirmed == 1) session.dos.Delete(path);
}

}  // namespace zurn
