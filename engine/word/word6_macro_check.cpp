#include "engine/word/word6_macro_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/search/signature_search.h"
#include "engine/cfb/stream_io.h"

namespace zurn {
namespace {

// A run of `count` marked entries starting at p, ending at least 5 bytes
// before the end of the table.
bool IsEntryRun(std::span<const uint8_t> table, size_t p, uint16_t count) {
  if (count == 0 || p > table.size() || table.size() - p < 5) return false;
  const uint64_t room = table.size() - p - 5;
  if (static_cast<uint64_t>(count) * kMacroEntrySize > room) return false;
  for (size_t i = 0; i < count; ++i) {
    if (table[p + i * kMacroEntrySize] != kMacroEntryMark) return false;
  }
  return true;
}

}  // namespace

MacroTableSearch FindMacroTable(std::span<const uint8_t> table, MacroTableSpot& spot) {
  if (table.size() < 2 || table[0] != 0xFF) return MacroTableSearch::Unusable;
  const uint8_t kind = table[1];
  if (kind < 1 || kind > 3) return MacroTableSearch::Unusable;
  spot.kind = kind;
  if (kind == 1) {
    if (table.size() < 4) return MacroTableSearch::Unusable;
    spot.firstEntry = 4;
    return MacroTableSearch::Found;
  }
  for (size_t p = 2; p < table.size(); ++p) {
    if (table[p] != kMacroEntryMark) continue;
    if (IsEntryRun(table, p, LoadU16(table.data() + p - 2))) {
      spot.firstEntry = p;
      return MacroTableSearch::Found;
    }
  }
  return MacroTableSearch::NotFound;
}

CheckResult InspectWord6Macros(ScanContext& ctx) {
  ctx.curStart = ctx.wordDocStart;
  ctx.curInMini = ctx.wordDocInMini;
  if (ctx.lcbCmds < 4 || ctx.lcbCmds > kMaxCmdTableBytes) return CheckResult::Damaged;

  std::vector<uint8_t> table(static_cast<size_t>(ctx.lcbCmds));
  const auto length = static_cast<uint16_t>(table.size());
  if (ReadStream(ctx, ctx.fcCmds, table.data(), length) != length) return CheckResult::Damaged;

  MacroTableSpot spot;
  switch (FindMacroTable(table, spot)) {
    case MacroTableSearch::Unusable: return CheckResult::Damaged;
    case MacroTableSearch::NotFound: return CheckResult::NoMacros;
    case MacroTableSearch::Found: break;
  }

  const int16_t count = LoadI16(table.data() + spot.firstEntry - 2);
  if (count <= 0) return CheckResult::Damaged;
  // Only entries that lie wholly inside the table are read. A kind 1 count
  // that claims more than fit is a broken table: the whole entries are still
  // searched, but without a match the answer is Damaged.
  const size_t fit = (table.size() - spot.firstEntry) / kMacroEntrySize;
  const size_t inspected = std::min<size_t>(static_cast<size_t>(count), fit);

  CheckResult result = CheckResult::Clean;
  for (size_t i = 0; i < inspected; ++i) {
    const uint8_t* entry = table.data() + spot.firstEntry + i * kMacroEntrySize;
    const CheckResult r = CheckWord6Macro(ctx, LoadU32(entry + kEntryTextOffset),
                                          LoadU32(entry + kEntryTextLength), entry[kEntryKey]);
    if (r == CheckResult::Infected) {
      ctx.infectedMacroIndex = static_cast<int16_t>(i);
      return CheckResult::Infected;
    }
    if (r == CheckResult::Damaged) result = CheckResult::Damaged;
  }
  if (inspected < static_cast<size_t>(count)) return CheckResult::Damaged;
  return result;
}

CheckResult CheckWord6Macro(ScanContext& ctx, uint32_t offset, uint32_t length, uint8_t key) {
  uint8_t* buffer = ctx.scanBuffer.data();
  const auto n = static_cast<uint16_t>(std::min<uint32_t>(length, kMacroSearchLimit));
  // Zero the whole window the search will see, so a text cut short by the end
  // of the file is never filled out by the previous macro's bytes.
  std::memset(buffer, 0, std::max<size_t>(n, kSignatureLength));

  ctx.curStart = ctx.wordDocStart;
  ctx.curInMini = ctx.wordDocInMini;
  if (ReadStream(ctx, offset, buffer, n) < 0) return CheckResult::Damaged;
  if (key != 0) {
    for (uint16_t i = 0; i < n; ++i) buffer[i] ^= key;
  }
  const auto searched = static_cast<int16_t>(std::max<size_t>(n, kSignatureLength));
  return SearchSignatures(ctx, searched) == CheckResult::Infected ? CheckResult::Infected
                                                                  : CheckResult::Clean;
}

}  // namespace zurn
