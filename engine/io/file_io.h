#pragma once
// The one file interface under the engine. The platform layer gives a POSIX
// implementation; MemoryFile keeps a document in memory for tests and fuzzing.
//
// Contract shared by every implementation:
// - Seek is absolute; seeking past the end is allowed (a later Read delivers 0 bytes).
// - Read returns the bytes delivered (fewer at the end of the file) or -1 on error.
// - Write never changes the file's length: bytes that would lie past the end are
//   not written, and the call returns the count actually written (or -1 on error).
//   Documents are repaired strictly in place, so a write that would extend a file
//   is always a broken chain or a damaged document, never a wanted change.
// - The position moves by the bytes read or written.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zurn {

class FileIO {
 public:
  virtual ~FileIO() = default;
  virtual bool Seek(uint64_t offset) = 0;
  virtual uint64_t Tell() const = 0;
  virtual int64_t Read(void* buffer, size_t count) = 0;
  virtual int64_t Write(const void* buffer, size_t count) = 0;
  virtual int64_t Size() = 0;  // -1 on error

  // Reads at `offset` and leaves the position where it was. Here by Seek and
  // Read, so only the owner's thread may call it, as every other call.
  virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t count) {
    const uint64_t here = Tell();
    const int64_t got = Seek(offset) ? Read(buffer, count) : -1;
    Seek(here);
    return got;
  }
  // Whether ReadAt may run on other threads alongside any call of the
  // owner's (a file read by position, with nothing kept between calls).
  virtual bool ReadsAtAnyTime() const { return false; }

  // The bytes at [offset, offset + count) where the file holds them in memory
  // already, valid until the next call on the file; nullptr when it does not
  // (then read them). Never reads, never moves the position.
  virtual const uint8_t* Peek(uint64_t offset, size_t count) {
    (void)offset;
    (void)count;
    return nullptr;
  }
};

// `count` bytes at `offset`, copied from where the file holds them in memory
// (Peek) or else sought and read: what Read gives, the count (fewer at the
// end of the file), or -1 when the seek or the read fails.
inline int64_t CopyOrRead(FileIO& file, uint64_t offset, void* buffer, size_t count) {
  if (const uint8_t* held = file.Peek(offset, count)) {
    std::memcpy(buffer, held, count);
    return static_cast<int64_t>(count);
  }
  return file.Seek(offset) ? file.Read(buffer, count) : -1;
}

}  // namespace zurn
