/*
 * Reads a path list from a file or standard input in 64 KiB chunks and cuts it into entries at a
 * separator byte. At most one entry is held at a time, and each entry is numbered so that errors
 * can name it. Fill refills the buffer. It polls the list together with an optional wake
 * descriptor, and it runs the waiting work while nothing is ready. Read builds entries across
 * chunks, skips or reports runs of separators, and cuts off over-long entries. Once `state_`
 * leaves Entry (end, stop or failure), Fill stops reading and Read returns that state on every
 * later call.
 */
#include "cli/file_list.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zurn {
namespace {

constexpr size_t kReadBytes = 65536;

}  // namespace

// For example, "a\n\nb\n" split at '\n' gives {"a", "b"}: both the empty entry and the trailing
// separator give nothing.
std::vector<std::string> SplitFileList(const std::string& text, char separator) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) entries.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

FileListReader::FileListReader(char separator, const std::atomic<bool>& stop, int wake)
    : separator_(separator), stop_(stop), wake_(wake) {}

FileListReader::~FileListReader() {
  // Standard input is never closed, because Open leaves `ownsFd_` false for "-".
  if (ownsFd_) close(fd_);
}

bool FileListReader::Open(const std::string& source, std::string& error) {
  if (source == "-") {
    fd_ = STDIN_FILENO;
  } else {
    fd_ = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      error = std::strerror(errno);
      return false;
    }
    ownsFd_ = true;
  }
  // Said now, before anything is checked, as any list that cannot be read at all.
  struct stat st {};
  // If fstat itself fails, the check is skipped and the open counts as a success.
  if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    error = std::strerror(EISDIR);
    return false;
  }
  buffer_.resize(kReadBytes);
  return true;
}

bool FileListReader::Fill(std::string& error) {
  while (state_ == Next::Entry) {
    if (stop_) {
      state_ = Next::Interrupted;
      break;
    }
    if (whileWaiting_) {
      pollfd now{fd_, POLLIN, 0};
      // A zero-timeout poll that returns 0 means nothing is ready yet, so the work runs and the
      // loop rechecks `stop_`. Once the work returns false, the reader falls through to the
      // blocking wait.
      if (poll(&now, 1, 0) == 0 && whileWaiting_()) continue;
    }
    // Wait for the list or for a stop, whichever comes first.
    pollfd watched[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    // With `wake_` at -1, only the list is watched. The timeout is infinite, and EINTR loops back
    // to the stop check.
    if (poll(watched, wake_ >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      state_ = Next::Failed;
      break;
    }
    // The wake pipe is drained so that it does not wake the poll again. The loop then meets
    // `stop_` and ends as Interrupted.
    if (wake_ >= 0 && watched[1].revents != 0) {
      char drained[64];
      while (read(wake_, drained, sizeof drained) > 0) {
      }
      continue;
    }
    const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      begin_ = 0;
      end_ = static_cast<size_t>(got);
      return true;
    }
    if (got == 0) {
      state_ = Next::End;
    } else if (errno != EINTR && errno != EAGAIN) {
      error = std::strerror(errno);
      state_ = Next::Failed;
    }
  }
  return false;
}

// `entry` is only appended to until a separator is found, so an entry that spans two buffer fills
// comes out whole.
FileListReader::Next FileListReader::Read(std::string& entry, std::string& error) {
  entry.clear();
  for (;;) {
    if (begin_ == end_ && !Fill(error)) {
      if (state_ == Next::End && !entry.empty()) {
        entryNumber_ = current_;
        return Next::Entry;  // the last entry, without a separator
      }
      return state_;
    }
    if (entry.empty() && !skipping_) {
      // With reporting on, each separator met at the start of an entry is its own Empty result.
      // For "a\n\nb", "a" is entry 1, the empty line is entry 2 and "b" is entry 3.
      if (reportEmpty_ && buffer_[begin_] == separator_) {
        ++begin_;
        entryNumber_ = current_++;
        return Next::Empty;
      }
      // Empty entries in a row (a run of separators) are passed in one go.
      while (begin_ < end_ && buffer_[begin_] == separator_) {
        ++begin_;
        ++current_;
      }
      if (begin_ == end_) continue;
    }
    const char* start = buffer_.data() + begin_;
    const auto* found = static_cast<const char*>(std::memchr(start, separator_, end_ - begin_));
    const size_t length = found != nullptr ? static_cast<size_t>(found - start) : end_ - begin_;
    if (!skipping_) {
      // The cap is checked on the running total, so the entry is reported as soon as it grows too
      // long. The remaining bytes up to its separator are discarded, and that separator uses up
      // the entry's number without returning anything.
      if (entry.size() + length > kMaxEntryBytes) {
        // Said at once, not at the separator, which may never come; memory
        // stays bounded whatever the producer sends.
        entry.clear();
        skipping_ = true;
        entryNumber_ = current_;
        return Next::TooLong;
      }
      entry.append(start, length);
    }
    begin_ += length;
    if (found == nullptr) continue;
    ++begin_;
    const size_t number = current_++;
    const bool skipped = skipping_;
    skipping_ = false;
    if (!skipped && !entry.empty()) {
      entryNumber_ = number;
      return Next::Entry;
    }
  }
}

}  // namespace zurn
