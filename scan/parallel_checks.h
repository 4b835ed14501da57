#pragma once
// The walk's files checked on worker threads while the walk goes on; their
// outcomes listed, reported, counted (and cures done) on the walk's thread in
// walk order, together with the entries the walk could not check, so a run
// shows exactly what a one-by-one run shows. Each worker checks with a scan
// context of its own; the virus table is shared read-only. Files are handed
// out in small batches, so that the walk's thread pays for one hand-over per
// batch instead of one per file. The walk runs at most a bounded number of
// files (and folders) ahead of what is shown, so memory and descriptors stay
// few whatever the tree.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scan/file_check.h"
#include "scan/ordered_work_queue.h"
#include "scan/scan_session.h"
#include "scan/scan_window.h"

namespace zurn {

class ParallelChecks {
 public:
  // `jobs` files are checked at once (at least 2): on jobs - 1 worker threads
  // and on the walk's thread whenever it would otherwise wait for them.
  // Opens the undo journals now, on the walk's thread. The session's engine
  // and table must not change while this lives.
  ParallelChecks(ScanSession& session, unsigned jobs);

  // The file the walk is at: queued for a worker. Then every outcome ready in
  // walk order is shown, waiting for the oldest while the walk is too far ahead.
  // `atTurn`, when given, runs on the walk's thread just before the file's
  // outcome is shown (what must be counted in order with it).
  void Check(ScanSession& session, ScanWindow& window, const FileToCheck& file, std::function<void()> atTurn = {});
  // An entry the walk met but cannot check: said in its turn.
  void NotChecked(ScanSession& session, ScanWindow& window, const std::string& hostPath, const std::string& reason);
  // Something to do in its turn, after every outcome queued before it was
  // shown (a file list's batch end, an entry it could not check).
  void AtTurn(ScanSession& session, ScanWindow& window, std::function<void()> action);
  // Nothing queued that is not shown yet.
  bool Idle() const { return filling_.empty() && queue_.Pending() == 0; }
  // Hands over what is queued and shows the oldest outcome, waiting for it:
  // for a producer that has nothing new yet. False when nothing was pending.
  bool ShowNext(ScanSession& session, ScanWindow& window);
  // The walk entered a folder: the next file shown starts a new directory in
  // the report, and files from here on are opened through that folder.
  void DirectoryEntered();
  // Shows everything queued (the walk is over).
  void Finish(ScanSession& session, ScanWindow& window);
  // Drops everything not shown yet (the run was stopped): those entries are
  // neither listed nor counted, as if the walk had stopped before them.
  void Abandon();

 private:
  // A queued entry: a file (with its own hold on its folder, which the walk
  // may have closed by the time it is shown) or a "not checked" note.
  struct Job {
    std::shared_ptr<const DirectoryHandle> directory;  // null for a note
    FileIdentity listed;
    FileToCheck file;  // directory and listed point at the members above once handed over
    std::string pathBuffer;
    std::string reason;  // a note's reason
    bool note = false;
    std::function<void()> atTurn;
    bool startsDirectory = false;
  };
  using Batch = std::vector<Job>;

  void Queue(ScanSession& session, ScanWindow& window, Job job);
  void HandOver(ScanSession& session, ScanWindow& window);
  void PushFilling();
  void ShowOldest(ScanSession& session, ScanWindow& window);

  size_t batchSize_;
  size_t batchesAhead_;
  bool directoryEntered_ = false;
  Batch filling_;                                  // met by the walk, not handed out yet
  const DirectoryHandle* heldFor_ = nullptr;       // the walk's handle of the current folder
  std::shared_ptr<const DirectoryHandle> held_;    // our own descriptor of it
  std::shared_ptr<size_t> foldersHeld_;            // our descriptors still open
  std::vector<std::unique_ptr<CachedFile>> caches_;  // one per thread that checks
  // Files a cure of this run may have written: a later check of one (the
  // same file listed twice) may have read it before, and is made again.
  std::set<std::pair<dev_t, ino_t>> mayBeWritten_;
  OrderedWorkQueue<Batch, std::vector<CheckedFile>> queue_;  // last: its workers use the members above
};

// True when a run of this session checks its files on workers: more than one
// job asked for; never when the user is asked about each virus (the answers
// change the scan mode for the files after it) nor in quiet mode.
bool UsesParallelChecks(const ScanSession& session);

}  // namespace zurn
