#include "scan/parallel_checks.h"

#include "scan/check_and_cure.h"
#include "scan/cure_commit.h"

namespace zurn {
namespace {

// Files queued per worker before the walk waits: enough to keep every worker
// busy while the walk's thread shows or cures, few enough to stay small.
constexpr size_t kLookAheadPerWorker = 8;

}  // namespace

FileToCheck ParallelChecks::Job::View() const {
  FileToCheck view = file;
  view.directory = directory.get();
  view.listed = &listed;
  return view;
}

ParallelChecks::ParallelChecks(ScanSession& session, unsigned workers)
    : lookAhead_(kLookAheadPerWorker * workers),
      queue_(workers, [engine = session.engine, table = &session.virusTable, journal = JournalFolder(session),
                       overwrite = session.startup.overwriteMacroText](const Job& job, unsigned) {
        if (!job.directory) return CheckedFile{};  // a note: nothing to check
        return CheckFileOnce(engine, *table, journal, overwrite, job.View());
      }) {}

void ParallelChecks::Check(ScanSession& session, ScanWindow& window, const FileToCheck& file) {
  if (file.directory != heldFor_ || !held_) {
    held_ = std::make_shared<const DirectoryHandle>(file.directory->Duplicate());
    heldFor_ = file.directory;
  }
  if (!held_->IsOpen()) {
    // No descriptor to spare: this one is checked here, in turn.
    Finish(session, window);
    CheckAndCureFileAt(session, window, file);
    return;
  }
  Job job;
  job.directory = held_;
  if (file.listed != nullptr) job.listed = *file.listed;
  job.file = file;
  job.pathBuffer = session.runState.pathBuffer;
  Queue(session, window, std::move(job));
}

void ParallelChecks::NotChecked(ScanSession& session, ScanWindow& window, const std::string& hostPath,
                                const std::string& reason) {
  Job job;
  job.file.hostPath = hostPath;
  job.reason = reason;
  Queue(session, window, std::move(job));
}

void ParallelChecks::DirectoryEntered() {
  directoryEntered_ = true;
  heldFor_ = nullptr;
  held_.reset();
}

void ParallelChecks::Queue(ScanSession& session, ScanWindow& window, Job job) {
  job.startsDirectory = directoryEntered_;
  directoryEntered_ = false;
  queue_.Push(std::move(job));
  while (queue_.Pending() > lookAhead_ || (queue_.Pending() != 0 && queue_.FrontReady())) {
    ShowOldest(session, window);
  }
}

void ParallelChecks::Finish(ScanSession& session, ScanWindow& window) {
  while (queue_.Pending() != 0) ShowOldest(session, window);
  if (directoryEntered_) session.report.dirHeaderPending = 1;
  directoryEntered_ = false;
}

void ParallelChecks::Abandon() {
  queue_.Cancel();
  directoryEntered_ = false;
}

void ParallelChecks::ShowOldest(ScanSession& session, ScanWindow& window) {
  auto [job, checked] = queue_.PopFront();
  if (job.startsDirectory) session.report.dirHeaderPending = 1;
  if (!job.directory) {
    ReportNotChecked(session, job.file.hostPath, job.reason);
  } else {
    PresentCheckedFile(session, window, job.View(), job.pathBuffer, checked);
  }
}

bool UsesParallelChecks(const ScanSession& session) {
  return session.jobs > 1 && session.options.scanMode != 1 && session.startup.interactive != 0;
}

}  // namespace zurn
