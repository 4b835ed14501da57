#pragma once
// The list of `zurn --files-from`: one path per entry, entries ended by a
// newline (or by a NUL byte with -0, for names that hold newlines). The list
// is read as it arrives, one entry at a time, so an endless producer is
// checked while it writes and never fills memory.

#include <atomic>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace zurn {

class FileListReader {
 public:
  // A longer entry is no path worth trying; the bound keeps memory small
  // whatever the producer sends. Paths beyond PATH_MAX are still checked
  // (by folder handles), hence the margin.
  static constexpr size_t kMaxEntryBytes = 4 * PATH_MAX;

  enum class Next {
    Entry,        // `entry` holds the next path
    Empty,        // an empty entry, only after ReportEmptyEntries()
    TooLong,      // the entry numbered `EntryNumber()` is over the cap: skipped up to its separator
    End,          // the list is over
    Interrupted,  // `stop` was set: nothing more is read
    Failed,       // the list could not be read on: the reason in `error`
  };

  // `stop` is polled before every read; `wake` (or -1) is a descriptor that
  // becomes readable when `stop` is set, so a read waiting for a slow
  // producer is cut short.
  FileListReader(char separator, const std::atomic<bool>& stop, int wake);
  ~FileListReader();
  FileListReader(const FileListReader&) = delete;
  FileListReader& operator=(const FileListReader&) = delete;

  // Opens `source` ("-": standard input, left open at the end). False, with
  // the reason in `error`, when it cannot be opened or is a directory.
  bool Open(const std::string& source, std::string& error);

  // An empty entry (two separators in a row, or one at the start) is returned
  // as Next::Empty from now on instead of being dropped: a producer that
  // feeds one zurn batch after batch ends each batch with it.
  void ReportEmptyEntries() { reportEmpty_ = true; }

  // `work` is called whenever the list has nothing to read yet, before the
  // reader waits for it, until it returns false (nothing left to do): the
  // entries read so far are finished while the producer is slow.
  void WhileWaiting(std::function<bool()> work) { whileWaiting_ = std::move(work); }

  // Empty entries are dropped unless reported; every other byte is kept, so a name may hold
  // spaces, tabs and bytes that are not UTF-8. The last entry needs no separator.
  Next Read(std::string& entry, std::string& error);

  // 1 for the first entry; empty entries are counted too, so in a newline
  // list this is the line number.
  size_t EntryNumber() const { return entryNumber_; }

 private:
  // False at the end of the list, on a stop or on a failure (`state_` says which).
  bool Fill(std::string& error);

  char separator_;
  const std::atomic<bool>& stop_;
  int wake_;
  int fd_ = -1;
  bool ownsFd_ = false;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // unread bytes of buffer_ are [begin_, end_)
  size_t end_ = 0;
  size_t current_ = 1;      // the number of the entry being read
  size_t entryNumber_ = 0;  // the number of the entry last returned
  bool skipping_ = false;   // inside an over-long entry
  bool reportEmpty_ = false;
  std::function<bool()> whileWaiting_;
  Next state_ = Next::Entry;  // Entry while the list may go on
};

// The entries of `text`, split at `separator`, empty ones dropped.
std::vector<std::string> SplitFileList(const std::string& text, char separator);

}  // namespace zurn
