#pragma once
// A source read in blocks, one byte or a block's rest at a time: the text
// scanners (RTF, SYLK) read a file once, front to back, holding one block of it.

#include <array>
#include <cstdint>
#include <span>

#include "engine/io/file_io.h"

namespace zurn::containers {

class ByteStream {
 public:
  explicit ByteStream(FileIO& source) : source_(source) {}

  // The next byte, or -1 at the end (or on a read error, then failed()).
  int Next() {
    if (at_ == size_ && !Fill()) return -1;
    return buffer_[at_++];
  }
  void Back() { --at_; }  // only right after a Next() that gave a byte

  // Passes over bytes up to the next one `stop` accepts (left unread), or
  // to the end: the scanners skip text they have no use for a block at a time.
  template <class Stop>
  void SkipUntil(Stop stop) {
    for (;;) {
      while (at_ < size_ && !stop(buffer_[at_])) ++at_;
      if (at_ < size_ || !Fill()) return;
    }
  }

  // The unread bytes of the current block, reading the next block when none
  // are left; empty at the end (or on a read error). Skip(n) consumes n of them.
  std::span<const uint8_t> Block() {
    if (at_ == size_ && !Fill()) return {};
    return {buffer_.data() + at_, size_ - at_};
  }
  void Skip(size_t count) { at_ += count; }

  uint64_t consumed() const { return consumed_; }  // bytes read from the source so far
  bool failed() const { return failed_; }

 private:
  bool Fill() {
    const int64_t got = source_.Read(buffer_.data(), buffer_.size());
    if (got <= 0) {
      failed_ = got < 0;
      return false;
    }
    size_ = static_cast<size_t>(got);
    at_ = 0;
    consumed_ += size_;
    return true;
  }

  FileIO& source_;
  std::array<uint8_t, 64 * 1024> buffer_;
  size_t at_ = 0;
  size_t size_ = 0;
  uint64_t consumed_ = 0;
  bool failed_ = false;
};

}  // namespace zurn::containers
