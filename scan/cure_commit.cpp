/*
 * Writes a cure to the document all or nothing. BuildRecord compares each page the cure changed
 * with the bytes on disk, and CommitRewrite takes the whole original. BackUpAndJournal copies and
 * journals those originals before the first write. Only after the cured bytes are written durably
 * is the journal record removed, so a run killed in between leaves a record that UndoCure can put
 * back. The session opens the journal folder once and shares it.
 */
#include "scan/cure_commit.h"

#include "platform/backup_copy.h"

namespace zurn {
namespace {

using Regions = std::vector<std::pair<uint64_t, const std::vector<uint8_t>*>>;

// The pointers aim into `record`, so the regions are valid only while that record lives.
Regions OriginalsOf(const CureJournalRecord& record) {
  Regions regions;
  for (const JournalRegion& r : record.regions) regions.emplace_back(r.offset, &r.original);
  return regions;
}

// The pages the cure changed, runs of neighbouring pages joined into one
// region, with their bytes before and after.
bool BuildRecord(PosixFile& file, const FileIdentity& identity, const RecordingFile& layer,
                 CureJournalRecord& record) {
  const int64_t size = file.Size();
  if (size < 0) return false;
  record.identity = identity;
  record.fileSize = static_cast<uint64_t>(size);
  std::vector<uint8_t> original;
  for (const auto& [number, cured] : layer.pages()) {
    // Page 3 starts at 3 * kPageSize.
    const uint64_t offset = number * RecordingFile::kPageSize;
    // The disk bytes are read to the cured page's length, so the two compare byte for byte.
    original.resize(cured.size());
    if (!file.Seek(offset) || file.Read(original.data(), original.size()) != static_cast<int64_t>(cured.size())) {
      return false;
    }
    // A page the cure left as it was is not written or journaled.
    if (original == cured) continue;
    // A page joins the last region when it starts exactly where that region ends, as pages 4 and 5
    // do in the order the layer gives them; otherwise it opens a new region.
    if (record.regions.empty() ||
        record.regions.back().offset + record.regions.back().original.size() != offset) {
      record.regions.push_back({offset, {}, {}});
    }
    JournalRegion& region = record.regions.back();
    region.original.insert(region.original.end(), original.begin(), original.end());
    region.cured.insert(region.cured.end(), cured.begin(), cured.end());
  }
  return true;
}

}  // namespace

// A failed open leaves session.journalFolder empty, so the next call tries again.
const CureJournalFolder* JournalFolder(ScanSession& session) {
  if (!session.journalFolder) session.journalFolder = CureJournalFolder::Open(session.stateHome, session.journalError);
  return session.journalFolder ? &*session.journalFolder : nullptr;
}

namespace {

// What every cure does before its first write: the backup copy when one is
// asked for, then the original bytes made durable in the undo journal. The
// journal folder, or null with `error` said.
const CureJournalFolder* BackUpAndJournal(ScanSession& session, PosixFile& file, const CureJournalRecord& record,
                                          const std::vector<std::string>& folders, const std::string& name,
                                          std::string& error) {
  // The backup comes first, so a failed copy stops the cure before the journal or the document is
  // touched.
  if (!session.backupDirectory.empty()) {
    std::string copyPath;
    if (!CopyToBackup(session.backupDirectory, folders, name, file, copyPath, error)) return nullptr;
  }
  const CureJournalFolder* journal = JournalFolder(session);
  if (journal == nullptr) {
    error = "no undo journal: " + session.journalError;
    return nullptr;
  }
  if (!journal->Write(record)) {
    error = "can not write the undo journal";
    return nullptr;
  }
  return journal;
}

}  // namespace

bool CommitCure(ScanSession& session, PosixFile& file, const FileIdentity& identity, const RecordingFile& layer,
                const std::vector<std::string>& folders, const std::string& name, std::string& error) {
  CureJournalRecord record;
  if (!BuildRecord(file, identity, layer, record)) {
    error = "can not read the document";
    return false;
  }
  // With no page changed there is nothing to back up, journal or write, and the cure counts as on
  // disk.
  if (record.regions.empty()) return true;
  const CureJournalFolder* journal = BackUpAndJournal(session, file, record, folders, name, error);
  if (journal == nullptr) return false;
  Regions cured;
  for (const JournalRegion& r : record.regions) cured.emplace_back(r.offset, &r.cured);
  // The journal is already durable here, so a write cut short can still be undone from it.
  if (!WriteRegionsDurably(file, cured)) {
    error = "can not write the document";
    // Put the original back now if we can; otherwise the journal stays for the next run.
    if (WriteRegionsDurably(file, OriginalsOf(record))) journal->Remove(identity);
    return false;
  }
  // The journal is dropped only after the cured bytes are durable.
  journal->Remove(identity);
  return true;
}

bool CommitRewrite(ScanSession& session, PosixFile& file, const FileIdentity& identity,
                   const std::vector<uint8_t>& cured, const std::vector<std::string>& folders, const std::string& name,
                   std::string& error) {
  const int64_t size = file.Size();
  CureJournalRecord record;
  record.identity = identity;
  record.resized = true;
  record.fileSize = size < 0 ? 0 : static_cast<uint64_t>(size);
  record.curedSize = cured.size();
  JournalRegion region;
  region.original.resize(record.fileSize);
  // A negative size was recorded as 0 above but is rejected here, before anything is journaled.
  if (size < 0 || !file.Seek(0) || file.Read(region.original.data(), region.original.size()) != size) {
    error = "can not read the document";
    return false;
  }
  // Identical contents need no backup, journal or write.
  if (region.original == cured) return true;
  region.cured = cured;
  record.regions.push_back(std::move(region));
  const CureJournalFolder* journal = BackUpAndJournal(session, file, record, folders, name, error);
  if (journal == nullptr) return false;
  if (!ReplaceContentsDurably(file, cured)) {
    error = "can not write the document";
    if (ReplaceContentsDurably(file, record.regions[0].original)) journal->Remove(identity);
    return false;
  }
  journal->Remove(identity);
  return true;
}

// The journal folder is needed to drop the record afterwards. A resized record restores the whole
// original from its single region; any other record restores region by region. The result is
// whether the record was removed.
bool UndoCure(ScanSession& session, PosixFile& file, const CureJournalRecord& record) {
  const CureJournalFolder* journal = JournalFolder(session);
  if (journal == nullptr) return false;
  const bool undone = record.resized ? ReplaceContentsDurably(file, record.regions.at(0).original)
                                     : WriteRegionsDurably(file, OriginalsOf(record));
  if (!undone) return false;
  return journal->Remove(record.identity);
}

}  // namespace zurn
