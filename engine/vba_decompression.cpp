#include "engine/vba_decompression.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_order.h"

namespace zurn {
namespace {

constexpr uint8_t kContainerSignature = 0x01;
constexpr uint16_t kChunkSignature = 0b011;
constexpr size_t kChunkOutput = 4096;  // a decompressed chunk never holds more

class Decompressor {
 public:
  Decompressor(std::span<const uint8_t> in, size_t maxOutput, std::vector<uint8_t>& out)
      : in_(in), max_(maxOutput), out_(out) {}

  // 2.4.1.3.1 Decompression Algorithm: chunk after chunk to the container's end.
  DecompressStatus Run() {
    out_.clear();
    if (in_.empty() || in_[0] != kContainerSignature) return DecompressStatus::Malformed;
    size_t pos = 1;
    while (pos < in_.size()) {
      const DecompressStatus chunk = Chunk(pos);
      if (chunk != DecompressStatus::Complete) return chunk;
    }
    return DecompressStatus::Complete;
  }

 private:
  // 2.4.1.1.4 CompressedChunk: a 16-bit header (size - 3 in 12 bits, the
  // signature 0b011 in 3 bits, the compressed flag in the top bit), then data.
  DecompressStatus Chunk(size_t& pos) {
    uint16_t header;
    if (!ReadU16(in_, pos, header)) return DecompressStatus::Malformed;
    if (((header >> 12) & 0x7) != kChunkSignature) return DecompressStatus::Malformed;
    const size_t chunkSize = static_cast<size_t>(header & 0x0FFF) + 3;
    const bool compressed = (header & 0x8000) != 0;
    // A last chunk may be cut short by the end of the container; nothing past it is read.
    const size_t end = std::min(in_.size(), pos + chunkSize);
    pos += 2;
    const DecompressStatus status = compressed ? TokenSequences(pos, end) : RawChunk(pos, end);
    pos = end;
    return status;
  }

  // 2.4.1.3.3 Decompressing a RawChunk: 4096 bytes copied as they are.
  DecompressStatus RawChunk(size_t pos, size_t end) {
    const size_t n = std::min(kChunkOutput, end - pos);
    const size_t room = Room(n);
    out_.insert(out_.end(), in_.begin() + static_cast<std::ptrdiff_t>(pos),
                in_.begin() + static_cast<std::ptrdiff_t>(pos + room));
    return room == n ? DecompressStatus::Complete : DecompressStatus::TooLarge;
  }

  // 2.4.1.3.2 / 2.4.1.3.4: a flag byte, then up to eight tokens, literal
  // (bit 0) or copy (bit 1), until the chunk's data ends.
  DecompressStatus TokenSequences(size_t pos, size_t end) {
    const size_t chunkStart = out_.size();
    while (pos < end) {
      const uint8_t flags = in_[pos++];
      for (int bit = 0; bit < 8 && pos < end; ++bit) {
        if ((flags & (1u << bit)) == 0) {
          if (out_.size() - chunkStart >= kChunkOutput) return DecompressStatus::Malformed;
          if (!Emit(in_[pos++])) return DecompressStatus::TooLarge;
          continue;
        }
        uint16_t token;
        if (end - pos < 2 || !ReadU16(in_, pos, token)) return DecompressStatus::Malformed;
        pos += 2;
        const DecompressStatus copy = CopyToken(token, chunkStart);
        if (copy != DecompressStatus::Complete) return copy;
      }
    }
    return DecompressStatus::Complete;
  }

  // 2.4.1.3.19.2 Unpack CopyToken with 2.4.1.3.19.1 CopyToken Help: the split
  // between offset and length bits depends on how much of the chunk is out.
  DecompressStatus CopyToken(uint16_t token, size_t chunkStart) {
    const size_t difference = out_.size() - chunkStart;
    unsigned bitCount = 4;
    while ((size_t{1} << bitCount) < difference) ++bitCount;
    const uint16_t lengthMask = static_cast<uint16_t>(0xFFFFu >> bitCount);
    const size_t length = static_cast<size_t>(token & lengthMask) + 3;
    const size_t offset = static_cast<size_t>(token >> (16 - bitCount)) + 1;
    // A copy reaches back inside the chunk's own output and stays inside the chunk.
    if (offset > difference || difference + length > kChunkOutput) return DecompressStatus::Malformed;
    const size_t room = Room(length);
    const size_t to = out_.size();
    out_.resize(to + room);
    uint8_t* const data = out_.data();
    if (offset >= room) {
      std::memcpy(data + to, data + to - offset, room);  // the source ends before the copy begins
    } else {
      // The copy overlaps the bytes it produces: a repeating pattern, byte by byte.
      for (size_t k = 0; k < room; ++k) data[to + k] = data[to - offset + k];
    }
    return room == length ? DecompressStatus::Complete : DecompressStatus::TooLarge;
  }

  // How many of `wanted` more bytes the output limit lets through.
  size_t Room(size_t wanted) const { return std::min(wanted, max_ - std::min(max_, out_.size())); }

  bool Emit(uint8_t byte) {
    if (out_.size() >= max_) return false;
    out_.push_back(byte);
    return true;
  }

  std::span<const uint8_t> in_;
  size_t max_;
  std::vector<uint8_t>& out_;
};

}  // namespace

DecompressStatus DecompressContainer(std::span<const uint8_t> container, size_t maxOutput,
                                     std::vector<uint8_t>& out) {
  return Decompressor(container, maxOutput, out).Run();
}

}  // namespace zurn
