#pragma once
// The walk's files checked on worker threads while the walk goes on, their
// outcomes listed, reported, counted (and cures done) on the walk's thread in
// walk order, so a run shows exactly what a one-by-one run shows. Each worker
// checks with a scan context and a DosServices of its own; the virus table is
// shared read-only. The walk runs at most a bounded number of files ahead of
// what is presented, so memory stays small whatever the tree.

#include <string>
#include <vector>

#include "scan/file_check.h"
#include "scan/ordered_work_queue.h"
#include "scan/scan_session.h"
#include "scan/scan_window.h"

namespace zurn {

class ParallelChecks {
 public:
  // The session's engine, table and drive map must not change while this lives.
  ParallelChecks(const ScanSession& session, unsigned workers);

  // The file the walk is at, by its name in the current directory: queued
  // for a worker. Then every outcome ready in walk order is presented, waiting
  // for the oldest while the walk is too far ahead.
  void Check(ScanSession& session, ScanWindow& window, const std::string& name);
  // The walk entered a directory: the next file presented starts a new
  // directory in the report.
  void DirectoryEntered() { directoryEntered_ = true; }
  // Presents everything queued (the walk is over).
  void Finish(ScanSession& session, ScanWindow& window);
  // Drops everything not presented yet (the run was stopped): those files are
  // neither listed nor counted, as if the walk had stopped before them.
  void Abandon();

 private:
  struct Job {
    WalkedFile file;
    bool startsDirectory = false;
  };

  void PresentOldest(ScanSession& session, ScanWindow& window);

  std::vector<DosServices> workerDos_;  // one per worker: the walk's own changes directory
  size_t lookAhead_;
  bool directoryEntered_ = false;
  OrderedWorkQueue<Job, CheckedFile> queue_;  // last: its workers use the members above
};

// True when a run of this session checks its files on workers: more than one
// job, asked for; never when the user is asked about each virus (the answers
// change the scan mode for the files after it) nor in quiet mode.
bool UsesParallelChecks(const ScanSession& session);

}  // namespace zurn
