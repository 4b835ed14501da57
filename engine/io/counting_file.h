#pragma once
// A FileIO in front of another that counts the reads and size queries reaching
// it: benchmarks and tests use it to show how often a check goes to the file.

#include <cstdint>

#include "engine/io/file_io.h"

namespace zurn {

class CountingFile final : public FileIO {
 public:
  explicit CountingFile(FileIO& file) : file_(file) {}
  bool Seek(uint64_t offset) override { return file_.Seek(offset); }
  uint64_t Tell() const override { return file_.Tell(); }
  int64_t Read(void* buffer, size_t count) override {
    ++reads;
    return file_.Read(buffer, count);
  }
  int64_t Write(const void* buffer, size_t count) override { return file_.Write(buffer, count); }
  int64_t Size() override {
    ++sizeQueries;
    return file_.Size();
  }

  int64_t reads = 0;
  int64_t sizeQueries = 0;

 private:
  FileIO& file_;
};

}  // namespace zurn
