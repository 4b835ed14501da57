#pragma once
// Everything one program run shares: the virus table, the options, the start-up
// values, the counters, the walk state, the report and the DOS services. One
// object, passed by reference, instead of process-wide variables.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/signatures/virus_table.h"
#include "platform/cure_journal.h"
#include "platform/dos_services.h"
#include "scan/document_engine.h"
#include "scan/file_outcome.h"
#include "scan/report_file.h"
#include "scan/scan_options.h"
#include "scan/scan_run_state.h"
#include "scan/scan_statistics.h"
#include "scan/walk_rules.h"

namespace zurn {

struct ScanSession {
  explicit ScanSession(DosServices services) : dos(std::move(services)) {}

  DosServices dos;
  VirusTable virusTable;
  ScanOptions options;
  StartupValues startup;
  ScanStatistics stats;
  ScanRunState runState;
  ReportFile report;
  DocumentEngine engine;         // bound by InitialiseOptions
  FileOutcomeObserver onFileChecked;  // optional; called once per counted file
  NotCheckedObserver onNotChecked;    // optional; called once per entry met but not checked
  // A folder scan without a mask of the user's opens every regular file and
  // checks those whose first bytes show a document or a container the engine
  // knows, whatever their names (the terminal front end); off, the default
  // masks choose by name (the desktop program).
  bool typeByContent = false;
  // Optional: when set, the walk only lists. Every file it would check is
  // handed over by its host path, and none is opened.
  std::function<void(const std::string& hostPath)> onTarget;
  // With onTarget, in a walk that types files by content: true hands over
  // only the files whose first bytes show a document or container; false
  // hands over every file unopened, for whoever checks the list to type.
  bool onTargetTypesFiles = true;
  // Files a scan run checks at once (see UsesParallelChecks); 1 checks them one by one.
  unsigned jobs = 1;
  WalkRules walkRules;

  // A file with several names (hard links) is checked under the first name
  // the run meets; its other names only say so. Off for the desktop program,
  // which checks every name.
  bool checkEachFileOnce = false;
  struct FirstName {
    std::string hostPath;
    bool listed = false;  // its outcome was listed (a virus, or every file with a full report)
    nlink_t namesLeft = 0;  // other names not met yet: the entry goes once all were
  };
  std::map<std::pair<dev_t, ino_t>, FirstName> filesWithSeveralNames;

  // Where the undo journals of cures live (see platform/cure_journal.h) and,
  // when not empty, where originals are copied before a cure writes.
  std::string stateHome = DefaultStateHome();
  std::string backupDirectory;
  // Opened on first use.
  std::optional<CureJournalFolder> journalFolder;
  std::string journalError;
};

}  // namespace zurn
