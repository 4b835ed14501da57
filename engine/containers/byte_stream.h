#pragma once
// A source read in blocks, one byte or a block's rest at a time: the text
// scanners (RTF, SYLK) read a file once, front to back, holding one block of
// it. A block the source holds in memory already (FileIO::Peek: the scan's
// cache holds most files whole) is read where it lies, not copied.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "engine/io/file_io.h"

namespace zurn::containers {

class ByteStream {
 public:
  // Reads from the source's position on.
  explicit ByteStream(FileIO& source) : source_(source), position_(source.Tell()), end_(source.Size()) {}

  // The next byte, or -1 at the end (or on a read error, then failed()).
  int Next() {
    if (at_ == size_ && !Fill()) return -1;
    return block_[at_++];
  }
  void Back() { --at_; }  // only right after a Next() that gave a byte

  // Passes over bytes up to the next one `stop` accepts (left unread), or
  // to the end: the scanners skip text they have no use for a block at a time.
  template <class Stop>
  void SkipUntil(Stop stop) {
    for (;;) {
      while (at_ < size_ && !stop(block_[at_])) ++at_;
      if (at_ < size_ || !Fill()) return;
    }
  }

  // The unread bytes of the current block, reading the next block when none
  // are left; empty at the end (or on a read error). Skip(n) consumes n of them.
  std::span<const uint8_t> Block() {
    if (at_ == size_ && !Fill()) return {};
    return {block_ + at_, size_ - at_};
  }
  void Skip(size_t count) { at_ += count; }

  uint64_t consumed() const { return consumed_; }  // bytes read from the source so far
  bool failed() const { return failed_; }

 private:
  static constexpr size_t kBlockBytes = 64 * 1024;

  bool Fill() {
    // The same blocks either way, so a scanner meets the same block edges.
    if (end_ >= 0 && position_ < static_cast<uint64_t>(end_)) {
      const auto count = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, static_cast<uint64_t>(end_) - position_));
      if (const uint8_t* held = source_.Peek(position_, count)) return Took(held, count);
    }
    const int64_t got = source_.Seek(position_) ? source_.Read(buffer_.data(), buffer_.size()) : -1;
    if (got <= 0) {
      failed_ = got < 0;
      return false;
    }
    return Took(buffer_.data(), static_cast<size_t>(got));
  }

  bool Took(const uint8_t* block, size_t count) {
    block_ = block;
    size_ = count;
    at_ = 0;
    position_ += count;
    consumed_ += count;
    return true;
  }

  FileIO& source_;
  uint64_t position_;  // in the source, of the next block
  const int64_t end_;  // the source's size, -1 when unknown (then every block is read)
  std::array<uint8_t, kBlockBytes> buffer_;
  const uint8_t* block_ = nullptr;  // the current block: in the source's memory or in buffer_
  size_t at_ = 0;
  size_t size_ = 0;
  uint64_t consumed_ = 0;
  bool failed_ = false;
};

}  // namespace zurn::containers
