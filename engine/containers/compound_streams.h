#pragma once
// The streams of a compound file by their paths, and one stream read whole.
// The one place where the container readers reach the engine's compound-file
// code: the directory is read once, its tree walked from the root (each entry
// at most once, so shared or cyclic links cost nothing), and a stream is read
// along its chain, never more than the caller's limit. The paths are listed
// when a reader first asks for them: most compound files hold nothing the
// readers look for, and the directory's names, looked at in place, say so.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/file_io.h"
#include "engine/search/scan_context.h"
#include "engine/cfb/stream_io.h"
#include "engine/signatures/virus_table.h"

namespace zurn::containers {

struct CompoundStream {
  std::string path;  // storage names and the stream's name joined by '/', UTF-8
  int32_t start = 0;
  uint32_t size = 0;
};

class CompoundStreams {
 public:
  // Storages nested deeper than this are not listed.
  static constexpr size_t kMaxDepth = 32;
  // Paths listed in all, in bytes: a wide tree of deep storages stops here.
  static constexpr size_t kMaxPathBytes = size_t{16} << 20;

  explicit CompoundStreams(FileIO& file);
  // The same, on tables of `file` that `loaded` holds (read by the document
  // check just before): they are taken over, not read again.
  CompoundStreams(FileIO& file, CompoundFile& loaded);
  ~CompoundStreams();
  CompoundStreams(const CompoundStreams&) = delete;
  CompoundStreams& operator=(const CompoundStreams&) = delete;

  // False when the file is no compound file or its tables cannot be read.
  bool opened() const { return opened_; }
  // Every stream under the root, in tree order (a storage's children by the
  // order of their links).
  const std::vector<CompoundStream>& streams();
  // False when the listing stopped at kMaxPathBytes.
  bool complete();

  // The listed streams whose name (the last part of the path) is one of
  // `names` (ASCII, none empty, no zero), letters compared without case as
  // BaseNameIs does, in the listing's order and with its paths. Only their
  // paths are built: a file without such a stream costs one look at each
  // directory entry, in place.
  std::vector<CompoundStream> StreamsNamed(std::initializer_list<std::string_view> names);
  // Whether the listing may hold a storage whose name starts with `prefix`
  // (ASCII, no zero), compared exactly: false when no directory entry,
  // reachable or not, is such a storage.
  bool MayListStorageStartingWith(std::string_view prefix) const;
  // The stream's bytes, at most `limit`. False when a read failed or the
  // chain ended before the stream's size (out then holds what was read).
  bool Read(const CompoundStream& stream, size_t limit, std::vector<uint8_t>& out);
  // Reads `count` bytes at `offset` of the stream into `out` (room for
  // `count`), or fewer where the stream or its chain ends (or a read fails):
  // the count read. The sectors of the last stream read this way are kept, so
  // walking one large stream in pieces costs one chain walk.
  size_t ReadAt(const CompoundStream& stream, uint64_t offset, size_t count, uint8_t* out);
  // The stream's bytes from `offset` on where the file holds them in memory
  // (FileIO::Peek), in place: as far as they lie in sectors that follow each
  // other in the file, never past the stream's end. Empty when the file does
  // not hold the first of them, or the stream lies in the mini-stream (read
  // those with ReadAt). The bytes stay where they are while the file's do:
  // calls on this object do not move them.
  std::span<const uint8_t> InPlace(const CompoundStream& stream, uint64_t offset);

 private:
  void Open();
  void ListStreams();
  // Visits the tree from the root as the listing does: every entry at most
  // once, each with the number of the storage it lies in (the root 0, then
  // storages in the order they are entered), and whether it is a storage
  // entered. `visit` returns false to stop.
  template <typename Visit>
  void WalkTree(Visit&& visit) const;
  // False when the directory holds no stream named as StreamsNamed says,
  // looked at in place; true also when it may not be listed in full.
  bool MayListStream(std::initializer_list<std::string_view> names) const;
  // Whether the directory is small enough that no listing of it can reach
  // kMaxPathBytes.
  bool ListedInFull() const;
  // Makes `stream` the kept one (see below), unless it is already.
  void Keep(const CompoundStream& stream);

  VirusTable noViruses_;
  FileFlags flags_;
  ScanContext ctx_;
  // One reader for every stream, so the mini-stream's sectors are walked once.
  bool opened_ = false;
  bool listed_ = false;
  bool complete_ = true;
  std::vector<CompoundStream> streams_;
  // The stream ReadAt and InPlace last read: its start and size, and its
  // sectors with, for each, the index of the last sector of the run of
  // sectors that follow each other in the file from it (or, when it lies in
  // the mini-stream, its bytes).
  bool kept_ = false;
  int32_t keptStart_ = 0;
  uint32_t keptSize_ = 0;
  std::vector<int32_t> keptSectors_;
  std::vector<uint32_t> keptRunEnds_;
  std::vector<uint8_t> keptBytes_;
};

// The last part of a path ("a/b/c" -> "c") and all before it ("a/b").
std::string BaseName(const std::string& path);
std::string ParentPath(const std::string& path);
// Whether the last part of `path` is `name`, ASCII letters compared without
// case as compound files compare names.
bool BaseNameIs(const std::string& path, std::string_view name);

}  // namespace zurn::containers
