/*
 * Backs the in-memory file: Seek only records the position, and Read and Write copy between the
 * caller and the held bytes, clipped at their end, so a write never grows them.
 */
#include "engine/io/memory_file.h"

#include <algorithm>
#include <cstring>

namespace zurn {

bool MemoryFile::Seek(uint64_t offset) {
  position_ = offset;
  return true;
}

int64_t MemoryFile::Read(void* buffer, size_t count) {
  if (failReads_) return -1;
  if (position_ >= bytes_.size()) return 0;
  size_t n = std::min<uint64_t>(count, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return static_cast<int64_t>(n);
}

int64_t MemoryFile::Write(const void* buffer, size_t count) {
  if (failWrites_) return -1;
  if (position_ >= bytes_.size()) return 0;
  // With 10 bytes held and the position at 8, a 5-byte write copies 2 and returns 2.
  size_t n = std::min<uint64_t>(count, bytes_.size() - position_);
  std::memcpy(bytes_.data() + position_, buffer, n);
  position_ += n;
  return static_cast<int64_t>(n);
}

}  // namespace zurn
