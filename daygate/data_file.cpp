/*
 * Keeps one descriptor to the data file and moves the 400 slot bytes between it and memory in a
 * fixed order: Open, ReadSlots from the start, WriteSlots back at offset 0, then Close, which the
 * destructor repeats harmlessly.
 */
#include "daygate/data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zurn {

DataFile::~DataFile() { Close(); }

bool DataFile::Open(const std::string& name) {
  Close();
  fd_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  // Reached only when the existing file cannot be opened; a newly created file is empty, so
  // ReadSlots returns 400 zero bytes and every slot reads as never run.
  if (fd_ < 0) fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

SlotBytes DataFile::ReadSlots() {
  SlotBytes bytes{};
  size_t done = 0;
  while (fd_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::read(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return bytes;
}

void DataFile::WriteSlots(const SlotBytes& bytes) {
  // ReadSlots has moved the position up to 400, so seeking back to 0 makes the write cover the
  // same bytes.
  if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void DataFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace zurn
