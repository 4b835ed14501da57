#pragma once
// A file in memory that shows no bytes in place (no Peek): each has to be
// read, as from a file the check's cache does not hold.

#include <vector>

#include "engine/io/memory_file.h"

namespace zurn::test {

class FileWithoutPeek final : public FileIO {
 public:
  explicit FileWithoutPeek(std::vector<uint8_t> bytes) : file_(std::move(bytes)) {}
  bool Seek(uint64_t offset) override { return file_.Seek(offset); }
  uint64_t Tell() const override { return file_.Tell(); }
  int64_t Read(void* buffer, size_t count) override { return file_.Read(buffer, count); }
  int64_t Write(const void* buffer, size_t count) override { return file_.Write(buffer, count); }
  int64_t Size() override { return file_.Size(); }

 private:
  MemoryFile file_;
};

}  // namespace zurn::test
