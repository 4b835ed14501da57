#pragma once
// Reads a file block after block on the caller's thread and on a helper
// thread at once, runs a look over each block as soon as it is read (the
// whole-file pass's first look for signatures), and hands out the answers in
// file order. Each thread reads into a buffer of its own that stays in its
// cache while the look runs; the bytes are not kept: the caller reads again
// the rare block it needs. While the caller works on one block, the next ones
// are read and looked at; when the helper gets no core, the caller does them
// itself, so it never waits long for the helper.
//
// Whoever holds a ReadAhead touches the file only while holding FileLock; the
// blocks are read by ReadAt, under the same lock unless the file reads at any
// time. A block is read once, so a write by the caller must fall only on
// blocks already handed out (the whole-file pass writes inside the block it
// searches and the 24 bytes before it).

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/io/file_io.h"

namespace zurn {

class ReadAhead {
 public:
  using Look = std::function<bool(const uint8_t* bytes, size_t length)>;

  // How many of a block's first and last bytes are handed out with it, so
  // that a caller can look across the seam between two blocks.
  static constexpr size_t kEdgeBytes = 32;

  struct Block {
    uint64_t offset = 0;
    size_t wanted = 0;
    int64_t got = -1;     // bytes read, or -1 when the seek or the read failed
    bool marked = false;  // the look's answer, asked only when got == wanted
    // The block's first and last bytes (when got == wanted; all of it when
    // it is shorter than kEdgeBytes).
    std::array<uint8_t, kEdgeBytes> head{};
    std::array<uint8_t, kEdgeBytes> tail{};
  };

  // Blocks of `blockSize` bytes (the last one shorter) from 0 to `size`.
  ReadAhead(FileIO& file, uint64_t size, size_t blockSize, Look look);
  ~ReadAhead();  // waits for the helper's read and look in flight
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next block in file order; nothing after the last.
  std::optional<Block> Next();

  std::mutex& FileLock() { return fileLock_; }

 private:
  // Blocks whose answers may wait to be handed out: room for both threads to
  // work ahead of the caller.
  static constexpr size_t kSlots = 8;

  struct Slot {
    Block block;
    bool done = false;
  };

  bool CanClaim() const { return nextClaim_ < blockCount_ && nextClaim_ < nextOut_ + kSlots; }
  // Reads and looks at the block nextClaim_ into `buffer`, with `lock` let go meanwhile.
  void ClaimAndWork(std::unique_lock<std::mutex>& lock, uint8_t* buffer);
  void Run();

  FileIO& file_;
  const uint64_t size_;
  const size_t blockSize_;
  const uint64_t blockCount_;
  const Look look_;
  std::mutex fileLock_;
  std::unique_ptr<uint8_t[]> callerBuffer_;
  std::unique_ptr<uint8_t[]> helperBuffer_;

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  Slot slots_[kSlots];
  uint64_t nextClaim_ = 0;  // the next block to be read
  uint64_t nextOut_ = 0;    // the next block Next hands out
  bool quit_ = false;
  std::thread thread_;  // last: starts once everything above is set
};

}  // namespace zurn
