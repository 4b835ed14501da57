#include "scan/parallel_checks.h"

#include "scan/check_and_cure.h"

namespace zurn {
namespace {

// Files queued per worker before the walk waits: enough to keep every worker
// busy while the walk's thread presents or cures, few enough to stay small.
constexpr size_t kLookAheadPerWorker = 8;

}  // namespace

ParallelChecks::ParallelChecks(const ScanSession& session, unsigned workers)
    : workerDos_(workers, session.dos),
      lookAhead_(kLookAheadPerWorker * workers),
      queue_(workers, [engine = session.engine, table = &session.virusTable,
                       overwrite = session.startup.overwriteMacroText, wantHostPath = bool(session.onFileChecked),
                       this](const Job& job, unsigned worker) {
        return CheckFileOnce(engine, workerDos_[worker], *table, overwrite, job.file, wantHostPath);
      }) {}

void ParallelChecks::Check(ScanSession& session, ScanWindow& window, const std::string& name) {
  const auto fullPath = session.dos.FullPath(name);
  if (!fullPath) {
    // No path that stays valid after the walk moves on: check it here, in turn.
    Finish(session, window);
    CheckAndCureFile(session, window, name);
    return;
  }
  queue_.Push(Job{{name, *fullPath, session.runState.pathBuffer}, directoryEntered_});
  directoryEntered_ = false;
  while (queue_.Pending() > lookAhead_ || (queue_.Pending() != 0 && queue_.FrontReady())) {
    PresentOldest(session, window);
  }
}

void ParallelChecks::Finish(ScanSession& session, ScanWindow& window) {
  while (queue_.Pending() != 0) PresentOldest(session, window);
  if (directoryEntered_) session.report.dirHeaderPending = 1;
  directoryEntered_ = false;
}

void ParallelChecks::Abandon() {
  queue_.Cancel();
  directoryEntered_ = false;
}

void ParallelChecks::PresentOldest(ScanSession& session, ScanWindow& window) {
  auto [job, checked] = queue_.PopFront();
  if (job.startsDirectory) session.report.dirHeaderPending = 1;
  PresentCheckedFile(session, window, job.file, checked);
}

bool UsesParallelChecks(const ScanSession& session) {
  return session.jobs > 1 && session.options.scanMode != 1 && session.startup.interactive != 0;
}

}  // namespace zurn
