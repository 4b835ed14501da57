#pragma once
// A file in memory that reads by position on any thread, as a file on disk
// does: the whole-file pass then reads ahead without the file lock.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/io/memory_file.h"

namespace zurn::test {

class PositionalMemoryFile final : public FileIO {
 public:
  explicit PositionalMemoryFile(std::vector<uint8_t> bytes) : file_(std::move(bytes)) {}

  bool Seek(uint64_t offset) override { return file_.Seek(offset); }
  uint64_t Tell() const override { return file_.Tell(); }
  int64_t Read(void* buffer, size_t count) override { return file_.Read(buffer, count); }
  int64_t Write(const void* buffer, size_t count) override { return file_.Write(buffer, count); }
  int64_t Size() override { return file_.Size(); }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    const std::vector<uint8_t>& bytes = file_.bytes();
    if (offset >= bytes.size()) return 0;
    const size_t n = std::min<size_t>(count, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, n);
    return static_cast<int64_t>(n);
  }
  bool ReadsAtAnyTime() const override { return true; }

  const std::vector<uint8_t>& bytes() const { return file_.bytes(); }

 private:
  MemoryFile file_;
};

}  // namespace zurn::test
