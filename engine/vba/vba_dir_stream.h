#pragma once
// The records of a decompressed VBA "dir" stream ([MS-OVBA] 2.3.4.2) that
// name the modules of a project: where each module stream is, where its
// compressed source begins, and what kind of module it is. Pure.

#include <cstdint>
#include <span>
#include <vector>

namespace zurn {

enum class VbaModuleKind : uint8_t { Unknown, Procedural, DocumentOrClass };

struct VbaModuleEntry {
  std::vector<uint8_t> streamName;          // MODULESTREAMNAME, in the project's code page
  std::vector<uint16_t> streamNameUnicode;  // its UTF-16 form (empty when the record has none)
  uint32_t sourceOffset = 0;                // MODULEOFFSET: the compressed source's place in the stream
  bool hasOffset = false;
  VbaModuleKind kind = VbaModuleKind::Unknown;
};

enum class DirParseStatus {
  Complete,   // the records ran to the dir stream's terminator
  Truncated,  // a record runs past the end of the bytes: the modules listed before it are kept
};

// Lists the modules in record order. A module is kept when it names a stream
// and a source offset; the count is bounded by the records the bytes can hold.
DirParseStatus ParseDirStream(std::span<const uint8_t> dir, std::vector<VbaModuleEntry>& modules);

}  // namespace zurn
