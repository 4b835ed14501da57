// Archive, compressed-file and zip kinds, known by their first bytes.
#include "engine/containers/archive_reader.h"
#include "engine/containers/zip_reader.h"

#include <algorithm>
#include <initializer_list>

namespace zurn::containers {

namespace {

bool StartsWith(std::span<const uint8_t> head, std::initializer_list<uint8_t> magic, size_t at = 0) {
  return head.size() >= at + magic.size() && std::equal(magic.begin(), magic.end(), head.begin() + at);
}

// An old tar header has no magic: its checksum (the header's bytes summed,
// the checksum field taken as spaces) is what marks it.
bool TarChecksumHolds(std::span<const uint8_t> head) {
  if (head.size() < 512 || head[0] == 0) return false;
  uint64_t stored = 0;
  size_t i = 148;
  while (i < 156 && head[i] == ' ') ++i;
  const size_t digitsStart = i;
  for (; i < 156 && head[i] >= '0' && head[i] <= '7'; ++i) stored = stored * 8 + (head[i] - '0');
  if (i == digitsStart || (i < 156 && head[i] != 0 && head[i] != ' ')) return false;
  uint64_t sum = 0;
  for (size_t k = 0; k < 512; ++k) sum += (k >= 148 && k < 156) ? ' ' : head[k];
  return sum == stored;
}

}  // namespace

bool LooksLikeTar(std::span<const uint8_t> head) {
  return StartsWith(head, {'u', 's', 't', 'a', 'r'}, 257) || TarChecksumHolds(head);
}

bool LooksLikeCpio(std::span<const uint8_t> head) {
  return StartsWith(head, {'0', '7', '0', '7', '0', '7'}) || StartsWith(head, {'0', '7', '0', '7', '0', '1'}) ||
         StartsWith(head, {'0', '7', '0', '7', '0', '2'});
}

bool LooksLike7z(std::span<const uint8_t> head) { return StartsWith(head, {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C}); }

bool LooksLikeCab(std::span<const uint8_t> head) { return StartsWith(head, {'M', 'S', 'C', 'F', 0, 0, 0, 0}); }

bool LooksLikeRar(std::span<const uint8_t> head) { return StartsWith(head, {'R', 'a', 'r', '!', 0x1A, 0x07}); }

bool LooksCompressed(std::span<const uint8_t> head) {
  return StartsWith(head, {0x1F, 0x8B, 0x08}) ||                                   // gzip
         (StartsWith(head, {'B', 'Z', 'h'}) && head.size() > 3 && head[3] >= '1' && head[3] <= '9') ||  // bzip2
         StartsWith(head, {0xFD, '7', 'z', 'X', 'Z', 0x00}) ||                    // xz
         StartsWith(head, {'L', 'Z', 'I', 'P'}) ||                                // lzip
         StartsWith(head, {0x28, 0xB5, 0x2F, 0xFD}) ||                            // zstd
         StartsWith(head, {0x04, 0x22, 0x4D, 0x18}) ||                            // lz4
         StartsWith(head, {0x1F, 0x9D});                                          // compress
}

bool RecogniseZip(std::span<const uint8_t> head) {
  if (head.size() < 4 || head[0] != 'P' || head[1] != 'K') return false;
  // A local file header, or the end record of an empty zip.
  return (head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6);
}

}  // namespace zurn::containers
