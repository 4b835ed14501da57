#pragma once
// A file seen through a layer of written pages: reads come from the file
// beneath, patched with the pages written so far; writes go into those pages
// only. A cure runs on this layer, so that it can be planned whole, made
// durable and written in one step, or dropped, whatever stage it reaches.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/io/file_io.h"

namespace zurn {

class RecordingFile final : public FileIO {
 public:
  static constexpr uint64_t kPageSize = 4096;

  // `base` is only read, and must outlive this layer.
  explicit RecordingFile(FileIO& base);

  bool Seek(uint64_t offset) override;
  uint64_t Tell() const override { return position_; }
  int64_t Read(void* buffer, size_t count) override;
  int64_t Write(const void* buffer, size_t count) override;
  int64_t Size() override { return size_; }

  // Puts bytes into the layer as if written (the layer then shows them in
  // place of the base's bytes). False when they do not lie inside the file.
  bool Place(uint64_t offset, const std::vector<uint8_t>& bytes);

  // Pages written, by page number; each holds the page's bytes as they now
  // read (the last page of the file is cut at its end).
  const std::map<uint64_t, std::vector<uint8_t>>& pages() const { return pages_; }

 private:
  std::vector<uint8_t>* Page(uint64_t number);  // loaded from the base on first touch; nullptr on error

  FileIO& base_;
  int64_t size_;
  uint64_t position_ = 0;
  std::map<uint64_t, std::vector<uint8_t>> pages_;
};

}  // namespace zurn
