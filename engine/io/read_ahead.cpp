#include "engine/io/read_ahead.h"

#include <algorithm>

namespace zurn {

ReadAhead::ReadAhead(FileIO& file, uint64_t size, size_t blockSize, Look look)
    : file_(file),
      size_(size),
      blockSize_(std::max<size_t>(blockSize, 1)),
      blockCount_((size + blockSize_ - 1) / blockSize_),
      look_(std::move(look)) {
  // Allocated here, not on the helper, so that running short of memory
  // shows on the caller's thread; pages never read into are never touched.
  for (uint64_t i = 0; i < std::min<uint64_t>(kSlots, blockCount_); ++i) {
    slots_[i].bytes = std::make_unique_for_overwrite<uint8_t[]>(blockSize_);
  }
  thread_ = std::thread([this] { Run(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

size_t ReadAhead::WantedAt(uint64_t index) const {
  return static_cast<size_t>(std::min<uint64_t>(blockSize_, size_ - index * blockSize_));
}

void ReadAhead::ClaimAndWork(std::unique_lock<std::mutex>& lock) {
  const uint64_t index = nextClaim_++;
  Slot& slot = slots_[index % kSlots];
  uint8_t* const bytes = slot.bytes.get();
  lock.unlock();

  const size_t wanted = WantedAt(index);
  int64_t got;
  {
    std::lock_guard fileLock(fileLock_);
    got = file_.Seek(index * blockSize_) ? file_.Read(bytes, wanted) : -1;
  }
  const bool marked = got == static_cast<int64_t>(wanted) && look_(bytes, wanted);

  lock.lock();
  slot.got = got;
  slot.marked = marked;
  slot.done = true;
  changed_.notify_all();
}

std::optional<ReadAhead::Block> ReadAhead::Next() {
  std::unique_lock lock(mutex_);
  if (released_ < nextOut_) {
    slots_[released_ % kSlots].done = false;
    released_ = nextOut_;
    changed_.notify_all();  // a slot is free for the helper
  }
  if (nextOut_ >= blockCount_) return std::nullopt;
  const uint64_t index = nextOut_;
  Slot& slot = slots_[index % kSlots];
  // Rather than wait for the helper, read and look at blocks ahead too.
  while (!slot.done) {
    if (CanClaim()) {
      ClaimAndWork(lock);
    } else {
      changed_.wait(lock);
    }
  }
  ++nextOut_;
  return Block{index * blockSize_, slot.bytes.get(), WantedAt(index), slot.got, slot.marked};
}

void ReadAhead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || CanClaim(); });
    if (quit_) return;
    ClaimAndWork(lock);
  }
}

}  // namespace zurn
