#pragma once
// The run-length compression of VBA projects ([MS-OVBA] 2.4.1): the "dir"
// stream and the source part of every module stream are CompressedContainers.
// Pure: works on bytes already read, never on a file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zurn {

enum class DecompressStatus {
  Complete,   // every chunk of the container was decompressed
  Malformed,  // a bad signature, chunk header or copy token ended it
  TooLarge,   // the output reached its limit before the container ended
};

// Decompresses the CompressedContainer `container` ([MS-OVBA] 2.4.1.1.1) into
// `out` (replaced). At most `maxOutput` bytes are produced; whatever the
// status, `out` holds the bytes decompressed before decompression ended, and
// nothing outside `container` is read.
DecompressStatus DecompressContainer(std::span<const uint8_t> container, size_t maxOutput,
                                     std::vector<uint8_t>& out);

}  // namespace zurn
