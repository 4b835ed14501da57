/*
 * Runs the read-ahead. The constructor starts the helper thread, and both threads claim blocks in
 * file order under mutex_. Each reads and looks at its block with the lock let go, then files the
 * answer in the block's ring slot. Next hands the slots out in order and claims blocks itself
 * rather than wait. The destructor sets quit_ and joins the helper.
 */
#include "engine/io/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace zurn {

ReadAhead::ReadAhead(FileIO& file, uint64_t size, size_t blockSize, Look look)
    : file_(file),
      size_(size),
      blockSize_(std::max<size_t>(blockSize, 1)),
      blockCount_((size + blockSize_ - 1) / blockSize_),
      look_(std::move(look)),
      // Allocated here, so that running short of memory shows on the caller's thread.
      callerBuffer_(std::make_unique_for_overwrite<uint8_t[]>(blockSize_)),
      helperBuffer_(std::make_unique_for_overwrite<uint8_t[]>(blockSize_)) {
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

void ReadAhead::ClaimAndWork(std::unique_lock<std::mutex>& lock, uint8_t* buffer) {
  const uint64_t index = nextClaim_++;
  lock.unlock();

  Block block;
  block.offset = index * blockSize_;
  // The last block is shorter: a size of 10000 with blocks of 4096 gives blocks at 0, 4096 and
  // 8192, the last wanting 1808 bytes.
  block.wanted = static_cast<size_t>(std::min<uint64_t>(blockSize_, size_ - block.offset));
  if (file_.ReadsAtAnyTime()) {
    block.got = file_.ReadAt(block.offset, buffer, block.wanted);
  } else {
    std::lock_guard fileLock(fileLock_);
    block.got = file_.ReadAt(block.offset, buffer, block.wanted);
  }
  if (block.got == static_cast<int64_t>(block.wanted)) {
    block.marked = look_(buffer, block.wanted);
    // A block shorter than kEdgeBytes puts all its bytes into both head and tail.
    const size_t edge = std::min(block.wanted, kEdgeBytes);
    std::memcpy(block.head.data(), buffer, edge);
    std::memcpy(block.tail.data(), buffer + block.wanted - edge, edge);
  }

  lock.lock();
  // CanClaim keeps every claim within kSlots of nextOut_, so this slot's earlier block has already
  // been handed out.
  Slot& slot = slots_[index % kSlots];
  slot.block = block;
  slot.done = true;
  changed_.notify_all();
}

std::optional<ReadAhead::Block> ReadAhead::Next() {
  std::unique_lock lock(mutex_);
  if (nextOut_ >= blockCount_) return std::nullopt;
  Slot& slot = slots_[nextOut_ % kSlots];
  // Rather than wait for the helper, read and look at blocks ahead too.
  while (!slot.done) {
    if (CanClaim()) {
      ClaimAndWork(lock, callerBuffer_.get());
    } else {
      changed_.wait(lock);
    }
  }
  slot.done = false;
  ++nextOut_;
  changed_.notify_all();  // a slot is free for the helper
  return slot.block;
}

void ReadAhead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || CanClaim(); });
    if (quit_) return;
    ClaimAndWork(lock, helperBuffer_.get());
  }
}

}  // namespace zurn
