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

namespace zurn {

class FileIO {
 public:
  virtual ~FileIO() = default;
  virtual bool Seek(uint64_t offset) = 0;
  virtual uint64_t Tell() const = 0;
  virtual int64_t Read(void* buffer, size_t count) = 0;
  virtual int64_t Write(const void* buffer, size_t count) = 0;
  virtual int64_t Size() = 0;  // -1 on error
};

}  // namespace zurn
