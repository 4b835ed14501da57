#include "tests/support/opened_document.h"

#include <array>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/stream_io.h"

namespace zurn::test {

bool OpenedDocument::Open() {
  if (!file.Seek(0) || ReadCompoundHeader(ctx) != CheckResult::NotChecked) return false;
  if (LoadCompoundTables(ctx) != 0) return false;
  std::array<uint8_t, kDirEntrySize> root{};
  ctx.curInMini = 0;
  ctx.curStart = ctx.dirStart;
  if (ReadStream(ctx, 0, root.data(), root.size()) != static_cast<int32_t>(root.size())) return false;
  ctx.miniStreamStart = LoadI32(root.data() + kDirEntryStart);
  return true;
}

std::optional<std::vector<uint8_t>> OpenedDocument::ReadWhole(int32_t start, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  if (size == 0) return bytes;
  if (size > UINT16_MAX) return std::nullopt;
  ctx.curInMini = size < ctx.miniCutoff ? 1 : 0;
  ctx.curStart = start;
  if (ReadStream(ctx, 0, bytes.data(), static_cast<uint16_t>(size)) != static_cast<int32_t>(size)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace zurn::test
