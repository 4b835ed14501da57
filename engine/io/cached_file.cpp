#include "engine/io/cached_file.h"

#include <algorithm>
#include <cstring>

namespace zurn {

FileIO* CachedFile::Attach(FileIO* file, int64_t knownSize) {
  Forget();
  file_ = file;
  if (file != nullptr && knownSize >= 0) size_ = knownSize;
  position_ = file != nullptr ? file->Tell() : 0;
  return file != nullptr ? this : nullptr;
}

// The head's buffer is kept for the next file: a cache used for file after
// file allocates it once.
void CachedFile::Forget() {
  size_ = -1;
  headLoaded_ = false;
  headSize_ = 0;
  headRest_ = 0;
  pages_.clear();
  lru_.clear();
}

bool CachedFile::Seek(uint64_t offset) {
  if (file_ == nullptr) return false;
  position_ = offset;
  return file_->Seek(offset);
}

int64_t CachedFile::Size() {
  if (file_ == nullptr) return -1;
  if (size_ < 0) size_ = file_->Size();
  return size_;
}

// Always true once tried: a head that cannot be read stays empty (or as far
// as it was read) and the pages serve the rest of the file instead. `first`,
// when not 0, loads only that many first bytes for now; the rest of the head
// follows in one read when something past them is asked for.
bool CachedFile::LoadHead(size_t first) {
  if (headLoaded_) return true;
  headLoaded_ = true;
  const auto wanted = static_cast<size_t>(std::min<int64_t>(size_, static_cast<int64_t>(limits_.headBytes)));
  if (wanted == 0) return true;
  if (wanted > headCapacity_) {
    head_ = std::make_unique_for_overwrite<uint8_t[]>(wanted);
    headCapacity_ = wanted;
  }
  const size_t now = first != 0 ? std::min(first, wanted) : wanted;
  const int64_t n = file_->Seek(0) ? file_->Read(head_.get(), now) : -1;
  headSize_ = n > 0 ? static_cast<size_t>(n) : 0;
  headRest_ = headSize_ == now ? wanted - now : 0;
  return true;
}

// The rest of a head that was loaded in part, read once.
void CachedFile::LoadHeadRest() {
  const size_t rest = headRest_;
  headRest_ = 0;
  const int64_t n = file_->Seek(headSize_) ? file_->Read(head_.get() + headSize_, rest) : -1;
  if (n > 0) headSize_ += static_cast<size_t>(n);
}

void CachedFile::LoadFirstBytes(size_t count) {
  if (file_ != nullptr && Size() >= 0) LoadHead(std::max<size_t>(count, 1));
}

const CachedFile::Page* CachedFile::FetchPage(uint64_t index) {
  if (auto it = pages_.find(index); it != pages_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    return &it->second;
  }
  const uint64_t begin = index * limits_.pageBytes;
  std::vector<uint8_t> bytes(
      static_cast<size_t>(std::min<uint64_t>(limits_.pageBytes, static_cast<uint64_t>(size_) - begin)));
  if (!file_->Seek(begin)) return nullptr;
  const int64_t n = file_->Read(bytes.data(), bytes.size());
  if (n < 0) return nullptr;
  bytes.resize(static_cast<size_t>(n));
  if (pages_.size() >= limits_.maxPages) {
    pages_.erase(lru_.back());
    lru_.pop_back();
  }
  lru_.push_front(index);
  return &pages_.emplace(index, Page{std::move(bytes), lru_.begin()}).first->second;
}

int64_t CachedFile::ReadDirect(void* buffer, size_t count) {
  if (!file_->Seek(position_)) return -1;
  const int64_t n = file_->Read(buffer, count);
  if (n > 0) position_ += static_cast<uint64_t>(n);
  return n;
}

const uint8_t* CachedFile::Peek(uint64_t offset, size_t count) {
  if (file_ == nullptr || !headLoaded_ || headRest_ != 0 || offset > headSize_ || count > headSize_ - offset) {
    return nullptr;
  }
  return head_.get() + offset;
}

int64_t CachedFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
  return file_ == nullptr ? -1 : file_->ReadAt(offset, buffer, count);
}

int64_t CachedFile::Read(void* buffer, size_t count) {
  if (file_ == nullptr) return -1;
  if (Size() < 0) return ReadDirect(buffer, count);
  if (headRest_ != 0 && position_ + count > headSize_) LoadHeadRest();
  if (count >= limits_.directReadBytes) {
    // A large read goes to the file, unless the head holds all it asks for.
    if (!headLoaded_ || position_ >= headSize_ || count > headSize_ - position_) return ReadDirect(buffer, count);
    std::memcpy(buffer, head_.get() + position_, count);
    position_ += count;
    return static_cast<int64_t>(count);
  }
  LoadHead();
  const auto size = static_cast<uint64_t>(size_);
  if (position_ >= size) return 0;

  auto* out = static_cast<uint8_t*>(buffer);
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, size - position_));
  size_t done = 0;
  while (done < wanted) {
    const uint64_t at = position_ + done;
    const uint8_t* from;
    size_t available;
    if (at < headSize_) {
      from = head_.get() + at;
      available = headSize_ - static_cast<size_t>(at);
    } else {
      const Page* page = FetchPage(at / limits_.pageBytes);
      // A fetch that failed: the same read on the file gives the answer the
      // file gives, error or bytes.
      if (page == nullptr) return ReadDirect(buffer, count);
      const auto inPage = static_cast<size_t>(at % limits_.pageBytes);
      if (inPage >= page->bytes.size()) break;  // the file ended early
      from = page->bytes.data() + inPage;
      available = page->bytes.size() - inPage;
    }
    const size_t n = std::min(available, wanted - done);
    std::memcpy(out + done, from, n);
    done += n;
  }
  position_ += done;
  return static_cast<int64_t>(done);
}

int64_t CachedFile::Write(const void* buffer, size_t count) {
  if (file_ == nullptr || !file_->Seek(position_)) return -1;
  const int64_t n = file_->Write(buffer, count);
  if (n < 0) {
    // What reached the file is unknown: nothing cached can be trusted.
    Forget();
    return -1;
  }
  UpdateCopies(position_, static_cast<const uint8_t*>(buffer), static_cast<size_t>(n));
  position_ += static_cast<uint64_t>(n);
  return n;
}

void CachedFile::UpdateCopies(uint64_t offset, const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  const uint64_t end = offset + count;
  if (offset < headSize_) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(end, headSize_) - offset);
    std::memcpy(head_.get() + offset, bytes, n);
  }
  if (pages_.empty()) return;
  for (uint64_t index = offset / limits_.pageBytes; index <= (end - 1) / limits_.pageBytes; ++index) {
    auto it = pages_.find(index);
    if (it == pages_.end()) continue;
    std::vector<uint8_t>& page = it->second.bytes;
    const uint64_t pageBegin = index * limits_.pageBytes;
    const uint64_t from = std::max(offset, pageBegin);
    const uint64_t to = std::min(end, pageBegin + page.size());
    if (from >= to) continue;
    std::memcpy(page.data() + (from - pageBegin), bytes + (from - offset), static_cast<size_t>(to - from));
  }
}

}  // namespace zurn
