#pragma once
// A compound file held in memory with its ScanContext, opened the way a check
// opens it: header read, tables loaded, the mini-stream's start taken from the
// root entry.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/io/memory_file.h"
#include "engine/search/scan_context.h"
#include "engine/signatures/virus_table.h"

namespace zurn::test {

struct OpenedDocument {
  explicit OpenedDocument(std::vector<uint8_t> bytes) : file(std::move(bytes)) {}

  // True when the header and the tables load and the root entry can be read.
  bool Open();
  // The stream's bytes read through ReadStream (kind decided by its size, as
  // the directory walk decides it); nullopt when the read fails.
  std::optional<std::vector<uint8_t>> ReadWhole(int32_t start, uint32_t size);

  MemoryFile file;
  VirusTable table;
  FileFlags flags;
  ScanContext ctx{file, table, flags};
};

}  // namespace zurn::test
