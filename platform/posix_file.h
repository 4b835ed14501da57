#pragma once
// The engine's file interface over a POSIX file descriptor. Owns the descriptor.

#include <string>

#include "engine/io/file_io.h"

namespace zurn {

class PosixFile final : public FileIO {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Opens a host path for reading, or for reading and writing; nullptr-like
  // (fd -1) on failure, see IsOpen.
  static PosixFile Open(const std::string& path, bool writable);

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Close();

  bool Seek(uint64_t offset) override;
  uint64_t Tell() const override { return position_; }
  int64_t Read(void* buffer, size_t count) override;
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override;
  bool ReadsAtAnyTime() const override { return true; }
  int64_t Write(const void* buffer, size_t count) override;
  // The size from the open's fstat: Size() answers it without asking the
  // system again. Writes still look at the current size, never past it.
  void AssumeSize(int64_t size) { knownSize_ = size; }
  int64_t Size() override;

  PosixFile(PosixFile&& other) noexcept : fd_(other.fd_), position_(other.position_), knownSize_(other.knownSize_) {
    other.fd_ = -1;
  }

 private:
  int64_t CurrentSize() const;

  int fd_;
  uint64_t position_ = 0;
  int64_t knownSize_ = -1;  // -1: ask fstat
};

}  // namespace zurn
