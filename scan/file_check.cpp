#include "scan/file_check.h"

#include <sys/stat.h>

#include "engine/io/cached_file.h"
#include "engine/containers/container_check.h"
#include "engine/containers/container_reader.h"
#include "scan/file_mask.h"
#include "scan/resident_monitor.h"

namespace zurn {

bool NamedAsDocument(std::string_view name) {
  static constexpr const char* kDocumentMasks[] = {"*.DO?", "*.XL?", "*.PP?", "*.DO??", "*.XL??", "*.PP??"};
  const std::string n(name);
  for (const char* mask : kDocumentMasks) {
    if (MatchesFileMask(n, mask, false)) return true;
  }
  return false;
}

FileFlags FreshFileFlags(uint8_t overwriteMacroText) {
  FileFlags flags;
  flags.vbaCurFlag = 0;
  flags.overwriteMacroTextNow = overwriteMacroText;
  flags.removalStatus = kRemovalNone;
  return flags;
}

std::unique_ptr<PosixFile> OpenUnderMonitorStandAside(const FileToCheck& target, OpenFailure& why,
                                                      struct stat& opened) {
  const bool monitorPresent = MonitorPresent();
  const MonitorEntry monitorEntry = GetMonitorEntry();
  if (monitorPresent) SuspendMonitor();
  if (monitorEntry != 0) SuspendMonitor(monitorEntry);
  auto file = target.directory->OpenFile(target.name, FileAccess::Read, target.listed, &why, &opened);
  // Resumed in the order of suspension, as the monitors expect.
  if (monitorPresent) ResumeMonitor();
  if (monitorEntry != 0) ResumeMonitor(monitorEntry);
  return file;
}

void CheckDocument(const DocumentEngine& engine, ScanContext& ctx, CachedFile& cache, FileIO* file,
                   int64_t knownSize) {
  ctx.file = cache.Attach(file, knownSize);
  ctx.result = CheckResult::NotChecked;
  engine.checkDocument(ctx);
}

CheckedFile CheckFileOnce(const DocumentEngine& engine, const VirusTable& table, const CureJournalFolder* journal,
                          uint8_t overwriteMacroText, const FileToCheck& target, CachedFile& cache) {
  CheckedFile checked;
  if (!engine.IsBound()) return checked;
  OpenFailure why = OpenFailure::None;
  struct stat st {};
  std::unique_ptr<PosixFile> handle = OpenUnderMonitorStandAside(target, why, st);
  if (!handle) return checked;
  checked.identity = {st.st_dev, st.st_ino};
  checked.severalNames = st.st_nlink > 1;
  if (checked.severalNames) return checked;
  CureJournalRecord unfinished;
  if (journal != nullptr &&
      journal->Find({st.st_dev, st.st_ino}, static_cast<uint64_t>(st.st_size), unfinished) != JournalLookup::None) {
    return checked;
  }
  checked.checked = true;
  // Typing the file by content reads its first bytes into the cache's head,
  // and no more: a file that is no document costs that one small read; a
  // document's check then reads the rest of the head (never those bytes
  // again). A file named as a document is read whole at once instead. The
  // name only chooses the reads: the content alone decides.
  FileIO* const cached = cache.Attach(handle.get(), st.st_size);
  if (target.byContent && !NamedAsDocument(target.name)) cache.LoadFirstBytes(containers::kRecogniseBytes);
  if (target.byContent && !containers::IsDocumentOrContainer(*cached)) {
    cache.Attach(nullptr);
    checked.notADocument = true;
    return checked;
  }
  checked.flags = FreshFileFlags(overwriteMacroText);
  engine.decideTemplateClearing(checked.flags, target.name);
  ScanContext ctx(*handle, table, checked.flags);
  ctx.file = cached;
  ctx.result = CheckResult::NotChecked;
  engine.checkDocument(ctx);
  cache.Attach(nullptr);  // the file is closed next
  ctx.file = nullptr;     // and so is the cache to whoever goes on from this context
  checked.result = ctx.result;
  checked.hasVbaOrWorkbook = ctx.hasVbaOrWorkbook;
  if (ctx.result == CheckResult::Infected) {
    checked.virusName = ctx.VirusName();
    checked.foundIn = ctx.foundIn;
    checked.inner = ctx.inner;
    ctx.flags = nullptr;  // the flags travel in `checked`
    checked.infectedContext = std::make_shared<const ScanContext>(ctx);
  }
  checked.notCheckedReason = ctx.notCheckedReason;
  return checked;
}

}  // namespace zurn
