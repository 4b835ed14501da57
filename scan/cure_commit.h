#pragma once
// Takes a cure that ran on a layer of written pages to the document, all or
// nothing: the original copied to the backup folder (when one is asked for),
// the undo journal made durable, the pages written and synced, the journal
// dropped. And the other half: a journal left by a run that was killed is put
// back before the document is checked again.

#include <string>
#include <vector>

#include "engine/io/recording_file.h"
#include "platform/directory_handle.h"
#include "platform/posix_file.h"
#include "scan/scan_session.h"

namespace zurn {

// The journal folder of the session, opened on first use; nullptr (with
// session.journalError set) when it cannot be used.
const CureJournalFolder* JournalFolder(ScanSession& session);

// `file`: the document opened for writing, the one `layer` was read from.
// `folders`: the document's folders below the scanned folder, for the backup.
// True when the cure is on disk; false when the document was left as it was
// (or, should even the undo fail, with its journal in place for the next run).
bool CommitCure(ScanSession& session, PosixFile& file, const FileIdentity& identity, const RecordingFile& layer,
                const std::vector<std::string>& folders, const std::string& name, std::string& error);

// The same for a cure that wrote the whole document anew (`cured`, of any
// length): the journal keeps the whole original, the document keeps its
// inode, owner and mode.
bool CommitRewrite(ScanSession& session, PosixFile& file, const FileIdentity& identity,
                   const std::vector<uint8_t>& cured, const std::vector<std::string>& folders, const std::string& name,
                   std::string& error);

// Puts the original bytes of `record` back into `file` (opened for writing),
// syncs, and drops the journal.
bool UndoCure(ScanSession& session, PosixFile& file, const CureJournalRecord& record);

}  // namespace zurn
