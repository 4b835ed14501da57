#pragma once
// The undo journal that makes a cure all-or-nothing.
//
// Before the first byte of a document is changed, the original bytes of every
// region the cure will write (and the bytes it will write there) go into a
// journal that is made durable (written to a temporary name, fsync, renamed,
// folder fsync). Then the document is written and synced, and the journal is
// removed. A run that meets a document with a journal puts the original bytes
// back first: after a kill at any moment the document ends byte-identical to
// its original (and the next remove run cures it again) or fully cured.
//
// Where: `STATE/zurn/`, STATE being $XDG_STATE_HOME or ~/.local/state, the
// running user's own state folder. The "zurn" folder is created 0700, opened
// without following a link, and used only when the running user owns it and
// no one else may enter it, so no other user can plant, read or redirect a
// journal. A journal is named after the document's device and inode, records
// both with the document's length, and is replayed only when every byte of
// its regions in the document is either the original or the cured byte (a
// cure that changes the document's length is found by either length).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/directory_handle.h"

namespace zurn {

struct JournalRegion {
  uint64_t offset = 0;
  std::vector<uint8_t> original;
  std::vector<uint8_t> cured;  // same length as original
};

struct CureJournalRecord {
  FileIdentity identity;
  uint64_t fileSize = 0;
  std::vector<JournalRegion> regions;
  // A cure that writes the whole file anew (a package written again): one
  // region at offset 0 holding the whole original (fileSize bytes) and the
  // whole cured file (curedSize bytes, any length).
  bool resized = false;
  uint64_t curedSize = 0;
};

// $XDG_STATE_HOME when set and absolute, else $HOME/.local/state; "" when neither is known.
std::string DefaultStateHome();

// NotTrusted: a journal that another user owns or that others may write; it
// is neither read nor replayed.
enum class JournalLookup { None, Found, Unusable, NotTrusted };

class CureJournalFolder {
 public:
  // Opens STATE/zurn, creating missing folders (0700). nullopt, with the
  // reason in `error`, when it cannot be made safe.
  static std::optional<CureJournalFolder> Open(const std::string& stateHome, std::string& error);

  // Durable before it returns true.
  bool Write(const CureJournalRecord& record) const;
  // The journal of the document `identity`, checked against its size. The
  // folder is listed once, when opened: while it held no journal then and
  // this object has written none since, the answer is None without a look
  // (a journal is only left by a cure killed half-way, so one run looks once).
  JournalLookup Find(const FileIdentity& identity, uint64_t fileSize, CureJournalRecord& record) const;
  // Durable before it returns true.
  bool Remove(const FileIdentity& identity) const;

 private:
  CureJournalFolder(DirectoryHandle folder, bool mayHoldJournals)
      : folder_(std::move(folder)), mayHoldJournals_(std::make_shared<std::atomic<bool>>(mayHoldJournals)) {}
  DirectoryHandle folder_;
  // Shared by the checking threads; set for good by a Write.
  std::shared_ptr<std::atomic<bool>> mayHoldJournals_;
};

// True when every byte of each region in `file` is its original or its cured
// byte: the journal belongs to this document and may be replayed.
bool JournalMatches(PosixFile& file, const CureJournalRecord& record);

// Makes `file` hold exactly `bytes` (its length changed to theirs), then
// fsync. Its length is only ever the old or the new one on the way.
bool ReplaceContentsDurably(PosixFile& file, const std::vector<uint8_t>& bytes);

// Writes `bytes` at `offset` for each region, then fsync. False on any error.
bool WriteRegionsDurably(PosixFile& file, const std::vector<std::pair<uint64_t, const std::vector<uint8_t>*>>& regions);

}  // namespace zurn
