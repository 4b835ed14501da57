#include "scan/parallel_checks.h"

#include <algorithm>

#include "scan/check_and_cure.h"
#include "scan/cure_commit.h"

namespace zurn {
namespace {

// Files in one hand-over: enough that handing over costs the walk's thread
// little per file, few enough that a batch of large documents does not leave
// the other workers idle at the end of a run.
constexpr size_t kBatchSize = 16;
// Batches queued per job before the walk waits: enough to keep every
// worker busy while the walk's thread lists folders, shows or cures, and
// while the oldest batch (a few large documents) holds up what is shown.
constexpr size_t kBatchesAheadPerJob = 16;
// ... but never more than this many in all (4,096 files), so that memory stays
// small however many jobs are asked for.
constexpr size_t kMostBatchesAhead = 256;
// Folder descriptors the queued files may hold at once (a tree of many small
// folders): well under the usual limit of 1024 open files.
constexpr size_t kMostFoldersHeld = 128;

// One read cache per thread that checks: jobs - 1 workers and the walk's thread.
std::vector<std::unique_ptr<CachedFile>> MakeCaches(unsigned jobs) {
  std::vector<std::unique_ptr<CachedFile>> caches;
  for (unsigned i = 0; i < std::max(jobs, 2u); ++i) caches.push_back(std::make_unique<CachedFile>());
  return caches;
}

}  // namespace

ParallelChecks::ParallelChecks(ScanSession& session, unsigned jobs)
    : batchSize_(kBatchSize),
      batchesAhead_(std::min<size_t>(kBatchesAheadPerJob * jobs, kMostBatchesAhead)),
      foldersHeld_(std::make_shared<size_t>(0)),
      caches_(MakeCaches(jobs)),
      queue_(
          std::max(jobs, 2u) - 1,
          [this, engine = session.engine, table = &session.virusTable, journal = JournalFolder(session),
           overwrite = session.startup.overwriteMacroText](const Batch& batch, unsigned thread) {
            std::vector<CheckedFile> results;
            results.reserve(batch.size());
            for (const Job& job : batch) {
              // A note has nothing to check.
              results.push_back(job.directory
                                    ? CheckFileOnce(engine, *table, journal, overwrite, job.file, *caches_[thread])
                                    : CheckedFile{});
            }
            return results;
          },
          OrderedWorkQueue<Batch, std::vector<CheckedFile>>::CallerHelps::Yes) {
  filling_.reserve(batchSize_);
}

void ParallelChecks::Check(ScanSession& session, ScanWindow& window, const FileToCheck& file,
                           std::function<void()> atTurn) {
  // The same handle, or (a followed link's folder) a handle of the same folder.
  if (file.directory != heldFor_ || !held_ || held_->identity() != file.directory->identity()) {
    DirectoryHandle copy = file.directory->Duplicate();
    held_.reset();
    if (copy.IsOpen()) {
      ++*foldersHeld_;
      held_ = std::shared_ptr<const DirectoryHandle>(new DirectoryHandle(std::move(copy)),
                                                     [count = foldersHeld_](const DirectoryHandle* handle) {
                                                       --*count;
                                                       delete handle;
                                                     });
    }
    heldFor_ = file.directory;
  }
  if (!held_) {
    // No descriptor to spare: this one is checked here, in turn.
    Finish(session, window);
    if (atTurn) atTurn();
    CheckAndCureFileAt(session, window, file);
    return;
  }
  Job job;
  job.directory = held_;
  job.atTurn = std::move(atTurn);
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
  job.note = true;
  Queue(session, window, std::move(job));
}

void ParallelChecks::AtTurn(ScanSession& session, ScanWindow& window, std::function<void()> action) {
  Job job;
  job.atTurn = std::move(action);
  Queue(session, window, std::move(job));
}

bool ParallelChecks::ShowNext(ScanSession& session, ScanWindow& window) {
  if (!filling_.empty()) PushFilling();
  if (queue_.Pending() == 0) return false;
  ShowOldest(session, window);
  return true;
}

void ParallelChecks::DirectoryEntered() {
  directoryEntered_ = true;
  heldFor_ = nullptr;
  held_.reset();
}

void ParallelChecks::Queue(ScanSession& session, ScanWindow& window, Job job) {
  job.startsDirectory = directoryEntered_;
  directoryEntered_ = false;
  filling_.push_back(std::move(job));
  if (filling_.size() >= batchSize_) HandOver(session, window);
}

// The batch's files point at their jobs' own folder hold and identity from
// here on. Moving a vector keeps its elements where they are, so the
// pointers stay good through the queue and back.
void ParallelChecks::PushFilling() {
  for (Job& job : filling_) {
    job.file.directory = job.directory.get();
    job.file.listed = &job.listed;
  }
  queue_.Push(std::move(filling_));
  filling_ = Batch();
  filling_.reserve(batchSize_);
}

void ParallelChecks::HandOver(ScanSession& session, ScanWindow& window) {
  PushFilling();
  while (queue_.Pending() != 0 &&
         (queue_.Pending() > batchesAhead_ || *foldersHeld_ > kMostFoldersHeld || queue_.FrontReady())) {
    ShowOldest(session, window);
  }
}

void ParallelChecks::Finish(ScanSession& session, ScanWindow& window) {
  if (!filling_.empty()) PushFilling();
  while (queue_.Pending() != 0) ShowOldest(session, window);
  if (directoryEntered_) session.report.dirHeaderPending = 1;
  directoryEntered_ = false;
}

void ParallelChecks::Abandon() {
  queue_.Cancel();
  filling_.clear();
  directoryEntered_ = false;
}

void ParallelChecks::ShowOldest(ScanSession& session, ScanWindow& window) {
  auto [batch, checked] = queue_.PopFront();
  for (size_t i = 0; i < batch.size(); ++i) {
    const Job& job = batch[i];
    if (job.startsDirectory) session.report.dirHeaderPending = 1;
    if (job.atTurn) job.atTurn();
    if (job.note) {
      ReportNotChecked(session, job.file.hostPath, job.reason);
    } else if (job.directory) {
      const CheckedFile* shown = &checked[i];
      CheckedFile again;
      const auto identity = std::make_pair(shown->identity.device, shown->identity.inode);
      if (shown->checked && mayBeWritten_.contains(identity)) {
        again = CheckFileOnce(session.engine, session.virusTable, JournalFolder(session),
                              session.startup.overwriteMacroText, job.file, *caches_.back());
        shown = &again;
      }
      if (shown->result == CheckResult::Infected && session.options.scanMode != kScanOnly) {
        mayBeWritten_.insert(identity);
      }
      PresentCheckedFile(session, window, job.file, job.pathBuffer, *shown);
    }
  }
}

bool UsesParallelChecks(const ScanSession& session) {
  return session.jobs > 1 && session.options.scanMode != kAskBeforeRemoving && session.startup.interactive != 0;
}

}  // namespace zurn
