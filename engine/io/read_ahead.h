#pragma once
// Reads a file block after block, in order, on the caller's thread and on a
// helper thread at once, and runs a look over each block as soon as it is
// read (the whole-file pass's first look for signatures). While the caller
// works on one block, the next ones are read and looked at, so the reading
// and the looking of a long file share two cores; when the helper gets no
// core, the caller reads and looks at the blocks itself, and nothing waits.
//
// The file is read only under FileLock: whoever holds a ReadAhead touches the
// file only while holding it. Blocks already
// read are not read again, so a write by the caller must fall only on blocks
// it has been handed (the whole-file pass writes inside the block it
// searches and the 24 bytes before it).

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

  struct Block {
    uint64_t offset = 0;
    const uint8_t* bytes = nullptr;  // valid until the next call of Next
    size_t wanted = 0;
    int64_t got = -1;     // bytes read, or -1 when the seek or the read failed
    bool marked = false;  // the look's answer, asked only when got == wanted
  };

  // Blocks of `blockSize` bytes (the last one shorter) from 0 to `size`.
  ReadAhead(FileIO& file, uint64_t size, size_t blockSize, Look look);
  ~ReadAhead();  // waits for the helper's read and look in flight
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next block in file order (the one handed out before is given back);
  // nothing after the last.
  std::optional<Block> Next();

  std::mutex& FileLock() { return fileLock_; }

 private:
  // Blocks that may be read or held at once: the caller's, and room for both
  // threads to work ahead of it.
  static constexpr size_t kSlots = 4;

  struct Slot {
    std::unique_ptr<uint8_t[]> bytes;
    int64_t got = -1;
    bool marked = false;
    bool done = false;
  };

  size_t WantedAt(uint64_t index) const;
  bool CanClaim() const { return nextClaim_ < blockCount_ && nextClaim_ < released_ + kSlots; }
  // Reads and looks at the block nextClaim_ with `lock` let go meanwhile.
  void ClaimAndWork(std::unique_lock<std::mutex>& lock);
  void Run();

  FileIO& file_;
  const uint64_t size_;
  const size_t blockSize_;
  const uint64_t blockCount_;
  const Look look_;
  std::mutex fileLock_;

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  Slot slots_[kSlots];
  uint64_t nextClaim_ = 0;  // the next block to be read
  uint64_t nextOut_ = 0;    // the next block Next hands out
  uint64_t released_ = 0;   // blocks given back: their slots may be reused
  bool quit_ = false;
  std::thread thread_;  // last: starts once everything above is set
};

}  // namespace zurn
