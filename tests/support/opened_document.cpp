/*
 * Opens the in-memory file through the engine's own calls and reads whole streams after setting
 * the context's current-stream fields.
 */
#include "tests/support/opened_document.h"

#include "engine/cfb/stream_io.h"

namespace zurn::test {

bool OpenedDocument::Open() { return OpenCompoundFile(ctx); }

std::optional<std::vector<uint8_t>> OpenedDocument::ReadWhole(int32_t start, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  if (size == 0) return bytes;
  // ReadStream takes a 16-bit count, so larger streams are refused.
  if (size > UINT16_MAX) return std::nullopt;
  ctx.curInMini = size < ctx.miniCutoff ? 1 : 0;
  ctx.curStart = start;
  if (ReadStream(ctx, 0, bytes.data(), static_cast<uint16_t>(size)) != static_cast<int32_t>(size)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace zurn::test
