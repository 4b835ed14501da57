#pragma once
// A FileIO in front of another that counts the reads beginning at one file
// offset (a directory's first sector, say): tests show with it how often a
// check goes back to the same bytes.

#include <cstdint>

#include "engine/io/file_io.h"

namespace zurn::test {

class ReadsAt final : public FileIO {
 public:
  ReadsAt(FileIO& file, uint64_t offset) : file_(file), offset_(offset) {}
  bool Seek(uint64_t offset) override { return file_.Seek(offset); }
  uint64_t Tell() const override { return file_.Tell(); }
  int64_t Read(void* buffer, size_t count) override {
    if (file_.Tell() == offset_) ++reads;
    return file_.Read(buffer, count);
  }
  int64_t Write(const void* buffer, size_t count) override { return file_.Write(buffer, count); }
  int64_t Size() override { return file_.Size(); }
  int reads = 0;

 private:
  FileIO& file_;
  uint64_t offset_;
};

}  // namespace zurn::test
