#include "engine/excel/excel5_macro_check.h"

#include <algorithm>
#include <array>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/directory_walk.h"
#include "engine/search/signature_search.h"
#include "engine/cfb/stream_io.h"

namespace zurn {
namespace {

// The walk from an Excel 5.0/95 module stream's start to its text: two
// blocks skipped by their 32-bit lengths lead to the offset T of the module's
// entry table; a 16-bit count N of entries (engine/excel/excel5_macro_check.h) follows, then the 32-bit
// length of the text and the text itself.
constexpr uint32_t kFirstLength = 10;        // A
constexpr uint32_t kFirstBlockTail = 18;     // after the first block, to B
constexpr uint32_t kSecondBlockTail = 32;    // after the second block, to T
constexpr uint32_t kEntryTableAt = 64;       // from T to the count N
constexpr uint32_t kEntryTableTail = 4;      // after the entries, before the text length

bool IsLowerHex(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool ReadU32Field(ScanContext& ctx, uint32_t offset, uint32_t& out) {
  std::array<uint8_t, 4> bytes{};
  if (ReadStream(ctx, offset, bytes.data(), 4) != 4) return false;
  out = LoadU32(bytes.data());
  return true;
}

bool ReadU16Field(ScanContext& ctx, uint32_t offset, uint16_t& out) {
  std::array<uint8_t, 2> bytes{};
  if (ReadStream(ctx, offset, bytes.data(), 2) != 2) return false;
  out = LoadU16(bytes.data());
  return true;
}

}  // namespace

bool IsExcel5ModuleName(std::span<const uint8_t> entry) {
  if (entry.size() < 64) return false;
  // At most ten characters: the 10th or the 11th unit is the terminator.
  if (entry[2 * 9] != 0 && entry[2 * 10] != 0) return false;
  for (size_t i = 0; i < 9; ++i) {
    if (!IsLowerHex(entry[2 * i])) return false;
  }
  return true;
}

bool ReadExcel5ModuleLayout(ScanContext& ctx, Excel5ModuleLayout& layout) {
  uint32_t a = 0, b = 0, t = 0;
  if (!ReadU32Field(ctx, kFirstLength, a)) return false;
  const uint32_t o1 = kFirstLength + a + kFirstBlockTail;
  if (!ReadU32Field(ctx, o1, b)) return false;
  const uint32_t o2 = o1 + b + kSecondBlockTail;
  if (!ReadU32Field(ctx, o2, t)) return false;
  layout.entriesPos = t + kEntryTableAt;
  if (!ReadU16Field(ctx, layout.entriesPos, layout.entryCount)) return false;
  // The entry table's size is a 16-bit sum: a huge count wraps round.
  const auto tableBytes = static_cast<uint16_t>(kExcel5ModuleEntrySize * layout.entryCount + kEntryTableTail);
  layout.lengthPos = layout.entriesPos + kExcel5CountFieldSize + tableBytes;
  return true;
}

CheckResult InspectExcel5Module(ScanContext& ctx, int32_t start, uint32_t size) {
  ctx.curStart = start;
  ctx.curInMini = size < ctx.miniCutoff ? 1 : 0;

  Excel5ModuleLayout layout;
  if (!ReadExcel5ModuleLayout(ctx, layout)) return CheckResult::Damaged;
  uint32_t textLength = 0;
  if (!ReadU32Field(ctx, layout.lengthPos, textLength)) return CheckResult::Damaged;

  const auto n = static_cast<uint16_t>(std::min<uint32_t>(textLength, kScanBufferSize));
  if (ReadStream(ctx, layout.lengthPos + 4, ctx.scanBuffer.data(), n) != n) {
    return CheckResult::Damaged;
  }
  if (n < kSignatureLength) return CheckResult::Clean;
  return SearchSignatures(ctx, static_cast<int16_t>(n)) == CheckResult::Infected
             ? CheckResult::Infected
             : CheckResult::Clean;
}

ModuleFinding InspectExcel5Project(ScanContext& ctx) {
  ModuleFinding inspection{CheckResult::Damaged, {}};
  WalkDirectory(ctx, [&](std::span<const uint8_t> entry, const DirEntryPlace&) {
    if (!IsExcel5ModuleName(entry)) return WalkStep::Continue;
    const int32_t start = DirEntryStart(entry);
    const uint32_t size = DirEntrySize(entry);
    inspection = ModuleFinding{InspectExcel5Module(ctx, start, size), ModuleStream{start, size}};
    const bool ends = inspection.result == CheckResult::Infected || inspection.result == CheckResult::Damaged;
    return ends ? WalkStep::Stop : WalkStep::Continue;
  });
  return inspection;
}

}  // namespace zurn
