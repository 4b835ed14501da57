#pragma once
// A document held in memory behind the engine's file interface: for tests, the
// fuzzer and anything that checks bytes without a file.

#include <cstdint>
#include <vector>

#include "engine/io/file_io.h"

namespace zurn {

class MemoryFile final : public FileIO {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  bool Seek(uint64_t offset) override;
  uint64_t Tell() const override { return position_; }
  int64_t Read(void* buffer, size_t count) override;
  int64_t Write(const void* buffer, size_t count) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  const uint8_t* Peek(uint64_t offset, size_t count) override {
    if (failReads_ || offset > bytes_.size() || count > bytes_.size() - offset) return nullptr;
    return bytes_.data() + offset;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

  // Makes every later Read or Write fail, to test the error paths.
  void FailReads(bool fail) { failReads_ = fail; }
  void FailWrites(bool fail) { failWrites_ = fail; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
  bool failReads_ = false;
  bool failWrites_ = false;
};

}  // namespace zurn
