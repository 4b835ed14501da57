/*
 * Implements the written-page layer. Write copies bytes into 4096-byte pages, which Page loads
 * from the base on first touch and keeps in a map. Read reads the base for the whole range, then
 * copies any held pages over it. The size is fixed at construction, and a negative size makes
 * Seek, Read and Write fail.
 */
#include "engine/io/recording_file.h"

#include <algorithm>
#include <cstring>

namespace zurn {

RecordingFile::RecordingFile(FileIO& base) : base_(base), size_(base.Size()) {}

bool RecordingFile::Seek(uint64_t offset) {
  if (size_ < 0) return false;
  position_ = offset;
  return true;
}

std::vector<uint8_t>* RecordingFile::Page(uint64_t number) {
  auto it = pages_.find(number);
  if (it != pages_.end()) return &it->second;
  const uint64_t start = number * kPageSize;
  // The last page is cut at the file's end: a size of 5000 makes page 1 hold 904 bytes.
  const uint64_t length = std::min<uint64_t>(kPageSize, static_cast<uint64_t>(size_) - start);
  std::vector<uint8_t> bytes(length);
  // A short read of the base leaves the page out of the map and makes the write fail.
  if (!base_.Seek(start) || base_.Read(bytes.data(), bytes.size()) != static_cast<int64_t>(length)) return nullptr;
  return &pages_.emplace(number, std::move(bytes)).first->second;
}

int64_t RecordingFile::Read(void* buffer, size_t count) {
  if (size_ < 0) return -1;
  const auto size = static_cast<uint64_t>(size_);
  if (position_ >= size) return 0;
  const uint64_t n = std::min<uint64_t>(count, size - position_);
  auto* out = static_cast<uint8_t*>(buffer);
  // One read of the base for the whole range, then the written pages on top.
  if (!base_.Seek(position_) || base_.Read(out, n) != static_cast<int64_t>(n)) return -1;
  const uint64_t end = position_ + n;
  // Pages are keyed by number, so lower_bound starts at the page holding position_, and the loop
  // stops at the first page that begins past the range.
  for (auto it = pages_.lower_bound(position_ / kPageSize); it != pages_.end(); ++it) {
    const uint64_t pageStart = it->first * kPageSize;
    if (pageStart >= end) break;
    const uint64_t from = std::max(pageStart, position_);
    const uint64_t to = std::min(pageStart + it->second.size(), end);
    if (from < to) std::memcpy(out + (from - position_), it->second.data() + (from - pageStart), to - from);
  }
  position_ = end;
  return static_cast<int64_t>(n);
}

int64_t RecordingFile::Write(const void* buffer, size_t count) {
  if (size_ < 0) return -1;
  const auto size = static_cast<uint64_t>(size_);
  if (position_ >= size) return 0;
  const uint64_t n = std::min<uint64_t>(count, size - position_);
  const auto* in = static_cast<const uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < n) {
    const uint64_t at = position_ + done;
    std::vector<uint8_t>* page = Page(at / kPageSize);
    if (page == nullptr) return -1;
    const uint64_t within = at % kPageSize;
    // Each piece stops at its page's end: 10 bytes written at 4090 put 6 into page 0 and 4 into
    // page 1.
    const uint64_t piece = std::min<uint64_t>(n - done, page->size() - within);
    std::memcpy(page->data() + within, in + done, piece);
    done += piece;
  }
  position_ += n;
  return static_cast<int64_t>(n);
}

bool RecordingFile::Place(uint64_t offset, const std::vector<uint8_t>& bytes) {
  if (size_ < 0 || offset > static_cast<uint64_t>(size_) || bytes.size() > static_cast<uint64_t>(size_) - offset) {
    return false;
  }
  // Place writes through Write and then puts the position back, so a caller's Seek before it still
  // holds.
  const uint64_t saved = position_;
  position_ = offset;
  const bool ok = Write(bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
  position_ = saved;
  return ok;
}

}  // namespace zurn
