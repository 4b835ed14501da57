/*
 * Inflates a zlib stream in 64 KiB output chunks, asking the budget before each chunk is kept, and
 * tests whether two bytes can open such a stream.
 */
#include "engine/containers/zlib_inflate.h"

#include <zlib.h>

#include <array>
#include <climits>

namespace zurn::containers {

bool LooksLikeZlibHeader(uint8_t cmf, uint8_t flg) {
  // Requires deflate (CM 8), a window of at most 32 KiB (CINFO up to 7), CMF*256+FLG divisible by
  // 31 and no preset dictionary; 0x78 0x9C gives 30876 = 31*996.
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 && (flg & 0x20) == 0;
}

InflateStatus InflateWithin(std::span<const uint8_t> in, ContainerBudget& budget, std::vector<uint8_t>& out) {
  out.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return InflateStatus::Cut;
  std::array<uint8_t, 64 * 1024> chunk;
  size_t fed = 0;
  InflateStatus status = InflateStatus::Cut;
  for (;;) {
    if (z.avail_in == 0 && fed < in.size()) {
      // avail_in is a uInt, so larger inputs are fed in pieces of at most UINT_MAX bytes.
      const size_t piece = std::min<size_t>(in.size() - fed, UINT_MAX);
      z.next_in = const_cast<Bytef*>(in.data() + fed);
      z.avail_in = static_cast<uInt>(piece);
      fed += piece;
    }
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    const int r = inflate(&z, Z_NO_FLUSH);
    const size_t produced = chunk.size() - z.avail_out;
    if (produced > 0) {
      if (!budget.AllowBytes(out.size(), produced, in.size())) {
        out.clear();
        status = InflateStatus::OverLimit;
        break;
      }
      out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
    }
    if (r == Z_STREAM_END) {
      status = InflateStatus::Done;
      break;
    }
    // Broken data, or no progress left to make with the input there is.
    if (r != Z_OK && !(r == Z_BUF_ERROR && (z.avail_in > 0 || fed < in.size()))) break;
  }
  inflateEnd(&z);
  return status;
}

}  // namespace zurn::containers
