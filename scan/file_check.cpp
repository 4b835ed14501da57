#include "scan/file_check.h"

#include <sys/stat.h>

#include "scan/resident_monitor.h"

namespace zurn {

FileFlags FreshFileFlags(uint8_t overwriteMacroText) {
  FileFlags flags;
  flags.vbaCurFlag = 0;
  flags.overwriteMacroTextNow = overwriteMacroText;
  flags.removalStatus = kRemovalNone;
  return flags;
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

CheckedFile CheckFileOnce(const DocumentEngine& engine, const DosServices& dos, const VirusTable& table,
                          uint8_t overwriteMacroText, const WalkedFile& file, bool wantHostPath) {
  CheckedFile checked;
  if (!engine.IsBound()) return checked;
  std::unique_ptr<PosixFile> handle = OpenUnderMonitorStandAside(dos, file.openPath);
  struct stat st {};
  if (!handle || ::fstat(handle->fd(), &st) != 0 || st.st_nlink > 1) return checked;
  checked.checked = true;
  checked.flags = FreshFileFlags(overwriteMacroText);
  engine.decideTemplateClearing(checked.flags, file.name);
  ScanContext ctx(*handle, table, checked.flags);
  ctx.result = CheckResult::NotChecked;
  engine.checkDocument(ctx);
  handle.reset();
  checked.result = ctx.result;
  checked.hasVbaOrWorkbook = ctx.hasVbaOrWorkbook;
  if (ctx.result == CheckResult::Infected) checked.virusName = ctx.VirusName();
  if (wantHostPath) checked.hostPath = dos.ToHostPath(file.openPath).value_or("");
  return checked;
}

}  // namespace zurn
