#pragma once
// A read cache for one check of one file, put in front of the file's FileIO.
//
// The inspectors read many small pieces (52-byte record headers, 128-byte
// directory entries, 512-byte sectors, FAT sectors again for every chain step);
// each would be a system call on a plain file. This keeps:
// - the head of the file (its first 64 KiB, or all of a smaller file), fetched
//   in one read the first time anything is read;
// - 4 KiB pages beyond the head, each fetched once, at most 256 of them (the
//   least recently used is dropped first).
// So one check holds at most 64 KiB + 1 MiB of file bytes, whatever the size of
// the file. Reads of 64 KiB or more (the whole-file pass's blocks) go straight
// to the file and are not kept, unless the head holds them already. (The
// sizes are the defaults; a scan reads a larger head, see CacheLimits.)
//
// Writes go through to the file at once and update the cached copies of the
// bytes they wrote, so a read after a write sees what the file holds. A failed
// write drops everything cached. A failed fetch is answered by the same read
// done directly on the file, so errors look as they would without the cache.
//
// The file must not change under the cache except through it (the per-file
// check holds the file locked while it checks and cures).

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/io/file_io.h"

namespace zurn {

// The sizes of a CachedFile (see below); tests make them small to reach every path with small files.
struct CacheLimits {
  size_t headBytes = size_t{64} << 10;
  size_t pageBytes = size_t{4} << 10;  // not 0
  size_t maxPages = 256;               // not 0
  size_t directReadBytes = size_t{64} << 10;
};

class CachedFile final : public FileIO {
 public:
  explicit CachedFile(FileIO* file = nullptr, CacheLimits limits = {}) : limits_(limits) { Attach(file); }
  CachedFile(const CachedFile&) = delete;
  CachedFile& operator=(const CachedFile&) = delete;

  // Forgets everything and works on `file` from now on (nothing when null);
  // the memory it holds is kept for the next file.
  // Returns this cache, or nullptr when `file` is null, so a caller can write
  // `ctx.file = cache.Attach(file.get())`. `knownSize`, when not negative, is
  // the file's length as the caller just learnt it (one system call less).
  FileIO* Attach(FileIO* file, int64_t knownSize = -1);

  bool Seek(uint64_t offset) override;
  uint64_t Tell() const override { return position_; }
  int64_t Read(void* buffer, size_t count) override;
  int64_t Write(const void* buffer, size_t count) override;
  int64_t Size() override;
  // Straight to the file, past the cache (whose copies writes keep equal to
  // the file's bytes), so it may run on other threads where the file's may.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override;
  bool ReadsAtAnyTime() const override { return file_ != nullptr && file_->ReadsAtAnyTime(); }
  // Bytes the head holds (loaded in full). They stay where they are until the
  // next Attach (or a failed write): reads never move them, so a reader may
  // keep walking them while it reads other parts of the file.
  const uint8_t* Peek(uint64_t offset, size_t count) override;

  // Reads only the first `count` bytes of the head for now (they answer a
  // look at the file's first bytes); the rest of the head is read when a
  // read asks for more. Nothing when the head is loaded already.
  void LoadFirstBytes(size_t count);

  // Pages held beyond the head (never more than maxPages).
  size_t PagesHeld() const { return pages_.size(); }

 private:
  struct Page {
    std::vector<uint8_t> bytes;  // fewer than kPageBytes at the end of the file
    std::list<uint64_t>::iterator lru;
  };

  bool LoadHead(size_t first = 0);
  void LoadHeadRest();
  const Page* FetchPage(uint64_t index);
  int64_t ReadDirect(void* buffer, size_t count);
  void UpdateCopies(uint64_t offset, const uint8_t* bytes, size_t count);
  void Forget();

  const CacheLimits limits_;
  FileIO* file_ = nullptr;
  uint64_t position_ = 0;
  int64_t size_ = -1;  // learnt once; -1 until then
  bool headLoaded_ = false;
  std::unique_ptr<uint8_t[]> head_;  // not zeroed first: always filled by a read
  size_t headCapacity_ = 0;
  size_t headSize_ = 0;
  size_t headRest_ = 0;  // head bytes not read yet (LoadFirstBytes), read on demand
  std::unordered_map<uint64_t, Page> pages_;
  std::list<uint64_t> lru_;  // page indexes, most recently used first
};

}  // namespace zurn
