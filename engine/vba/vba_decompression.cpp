#include "engine/vba/vba_decompression.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base/byte_order.h"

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
  // (bit 0) or copy (bit 1), until the chunk's data ends. The output is sized
  // once for the most the chunk may give and written through a pointer; it is
  // cut back to what was written at the end. Everything the loop reads is
  // held in locals: a byte written through the output pointer may alias any
  // member, so the compiler would load each again after every byte.
  DecompressStatus TokenSequences(size_t pos, size_t end) {
    const size_t chunkStart = out_.size();  // never past max_
    const size_t max = max_;
    const size_t room = std::min(max, chunkStart + kChunkOutput);
    out_.resize(room);
    uint8_t* const data = out_.data();
    const uint8_t* const in = in_.data();
    const size_t inSize = in_.size();
    size_t n = chunkStart;
    DecompressStatus status = DecompressStatus::Complete;
    while (pos < end && status == DecompressStatus::Complete) {
      const uint8_t flags = in[pos++];
      // Eight literals (most of a module's text) in one copy, when the input,
      // the chunk and the output limit all have room for them.
      if (flags == 0 && end - pos >= 8 && n + 8 <= room) {
        std::memcpy(data + n, in + pos, 8);
        n += 8;
        pos += 8;
        continue;
      }
      for (unsigned bit = 0; bit < 8 && pos < end;) {
        if ((flags & (1u << bit)) == 0) {
          // The literals up to the next copy token (or the group's end) in one copy.
          size_t run = std::min<size_t>(std::countr_zero((flags | 0x100u) >> bit), end - pos);
          if (n + run <= room) {
            if (n + 8 <= room && inSize - pos >= 8) {
              std::memcpy(data + n, in + pos, 8);  // bytes past the run are written again or cut off
            } else {
              std::memcpy(data + n, in + pos, run);
            }
            n += run;
            pos += run;
            bit += static_cast<unsigned>(run);
            continue;
          }
          // The output ends inside the run: byte by byte to the place it ends.
          for (; run > 0 && n < room; --run) data[n++] = in[pos++];
          status = n - chunkStart >= kChunkOutput ? DecompressStatus::Malformed : DecompressStatus::TooLarge;
          break;
        }
        ++bit;
        if (end - pos < 2) {
          status = DecompressStatus::Malformed;
          break;
        }
        const uint16_t token = LoadU16(in + pos);
        pos += 2;
        status = CopyToken(token, chunkStart, room, max, data, n);
        if (status != DecompressStatus::Complete) break;
      }
    }
    out_.resize(n);
    return status;
  }

  // 2.4.1.3.19.2 Unpack CopyToken with 2.4.1.3.19.1 CopyToken Help: the split
  // between offset and length bits depends on how much of the chunk is out.
  // Writes at data[n...], below `room` (the end of the output TokenSequences
  // made), and moves n on.
  static DecompressStatus CopyToken(uint16_t token, size_t chunkStart, size_t room, size_t max, uint8_t* data,
                                    size_t& n) {
    const size_t difference = n - chunkStart;
    // A copy needs output before it to copy from (the offset is at least 1).
    if (difference == 0) return DecompressStatus::Malformed;
    // The fewest bits, at least 4, that count up to `difference`.
    const unsigned bitCount = std::max(4u, static_cast<unsigned>(std::bit_width(difference - 1)));
    const uint16_t lengthMask = static_cast<uint16_t>(0xFFFFu >> bitCount);
    const size_t length = static_cast<size_t>(token & lengthMask) + 3;
    const size_t offset = static_cast<size_t>(token >> (16 - bitCount)) + 1;
    // A copy reaches back inside the chunk's own output and stays inside the chunk.
    if (offset > difference || difference + length > kChunkOutput) return DecompressStatus::Malformed;
    const size_t count = std::min(length, max - n);
    uint8_t* const to = data + n;
    const uint8_t* const from = to - offset;
    if (offset >= 8 && (count + 7) / 8 * 8 <= room - n) {
      // Copies are short: eight bytes at a time, each eight read at least
      // eight bytes after they were written, so an overlapping copy repeats
      // its pattern as byte by byte would. Bytes written past `count` lie in
      // the chunk's room and are written again or cut off.
      for (size_t k = 0; k < count; k += 8) std::memcpy(to + k, from + k, 8);
    } else if (offset >= count) {
      std::memcpy(to, from, count);  // the source ends before the copy begins
    } else {
      // The copy overlaps the bytes it produces: a repeating pattern, byte by byte.
      for (size_t k = 0; k < count; ++k) to[k] = from[k];
    }
    n += count;
    return count == length ? DecompressStatus::Complete : DecompressStatus::TooLarge;
  }

  // How many of `wanted` more bytes the output limit lets through.
  size_t Room(size_t wanted) const { return std::min(wanted, max_ - std::min(max_, out_.size())); }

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
