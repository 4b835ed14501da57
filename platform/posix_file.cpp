/*
 * Gives the engine a file over an owned descriptor whose reads and writes use pread and pwrite at
 * an offset held in the object, so Seek only records it. Read and Write advance that offset by
 * what moved. Writes overwrite but never extend, clipped to the size fstat reports at that moment.
 */
#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zurn {

PosixFile::~PosixFile() { Close(); }

void PosixFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Reset so a second Close, or the destructor after Close, closes nothing.
  fd_ = -1;
}

PosixFile PosixFile::Open(const std::string& path, bool writable) {
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
  return PosixFile(fd);
}

bool PosixFile::Seek(uint64_t offset) {
  if (fd_ < 0) return false;
  // Any offset is taken, even past the end, where reads then return 0 and writes write nothing.
  position_ = offset;
  return true;
}

int64_t PosixFile::Read(void* buffer, size_t count) {
  const int64_t done = ReadAt(position_, buffer, count);
  if (done > 0) position_ += static_cast<uint64_t>(done);
  return done;
}

int64_t PosixFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
  if (fd_ < 0) return -1;
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // End of file: the short count is returned, possibly 0.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t PosixFile::Write(const void* buffer, size_t count) {
  if (fd_ < 0) return -1;
  int64_t size = CurrentSize();
  if (size < 0) return -1;
  // Never extend the file: only the bytes that lie inside it are written.
  if (position_ >= static_cast<uint64_t>(size)) return 0;
  // Clipped: size 100, position 90 and count 20 write 10 bytes.
  size_t n = static_cast<size_t>(std::min<uint64_t>(count, static_cast<uint64_t>(size) - position_));
  size_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < n) {
    ssize_t w = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(position_ + done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<size_t>(w);
  }
  position_ += done;
  return static_cast<int64_t>(done);
}

int64_t PosixFile::Size() {
  if (fd_ < 0) return -1;
  return knownSize_ >= 0 ? knownSize_ : CurrentSize();
}

int64_t PosixFile::CurrentSize() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace zurn
