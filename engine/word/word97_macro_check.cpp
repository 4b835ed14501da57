/*
 * Checks the macros of a Word 97 document. FindTableStream records where "1Table" starts and
 * whether it lies in the mini-stream, and the command table is then read whole.
 * LocateMacroDescriptors finds the descriptor block. For each descriptor, the id at its offset 2
 * leads through a macro names table to a module name, and FindModuleStream then inspects or wipes
 * that module's directory entry. The ScanContext carries the stream's place between these steps,
 * so FindTableStream must run before the table is located.
 */
#include "engine/word/word97_macro_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/directory_walk.h"
#include "engine/cfb/stream_io.h"
#include "engine/vba/vba_macro_check.h"
#include "engine/word/word97_command_table.h"

namespace zurn {
namespace {

// Each descriptor begins with the 0x56 mark, so a block of k descriptors has a mark every 24
// bytes.
constexpr uint32_t kDescriptorSize = 24;
constexpr uint8_t kDescriptorMark = 0x56;
constexpr uint8_t kNamesTableMark = 0x11;
constexpr uint32_t kMaxNameScan = 40;
constexpr uint32_t kMaxModuleChars = 32;

bool FindTableStream(ScanContext& ctx) {
  return WalkDirectory(ctx, [&](std::span<const uint8_t> entry, const DirEntryPlace&) {
    if (!EntryNameIs(entry, "1Table", NameCase::Exact)) return WalkStep::Continue;
    ctx.tableStreamStart = DirEntryStart(entry);
    // A stream smaller than the mini-stream cutoff lies in the mini-stream, and its start is then
    // a mini-sector number.
    ctx.tableInMini = DirEntrySize(entry) < ctx.miniCutoff ? 1 : 0;
    return WalkStep::Stop;
  });
}

bool ModuleNameMatches(std::span<const uint8_t> entry, const ModuleName& name) {
  return EntryNameIs(entry.first(kDirEntryNameBytes), EntryNameUnits(name), NameCase::RaisedEntry);
}

}  // namespace

int32_t LocateMacroDescriptors(std::span<const uint8_t> table) {
  // A table of kind 1 has the descriptor count right after the two header bytes.
  const uint8_t kind = table.size() > 1 ? table[1] : 0;
  if (kind == 1) return 2;
  const int64_t length = static_cast<int64_t>(table.size());
  // A 0x56 at 2 or 3 has no count inside the table: it starts no block.
  for (int64_t q = 4; q < length; ++q) {
    if (table[q] != kDescriptorMark) continue;
    const int16_t k = LoadI16(table.data() + q - 4);
    // A count of zero or less ahead of any mark ends the search with Damaged rather than trying
    // the next mark.
    if (k <= 0) return static_cast<int32_t>(CheckResult::Damaged);
    // The block must fit in the table: with length 100 and q 10 the limit is 85, so k 3 (72 bytes)
    // is tried and k 4 (96 bytes) is skipped.
    if (int64_t{k} * kDescriptorSize > length - q - 5) continue;
    bool run = true;
    // The first later descriptor without the mark rejects this q, and the search goes on at q+1.
    for (int64_t j = 1; j < k && run; ++j) run = table[q + j * kDescriptorSize] == kDescriptorMark;
    if (run) return static_cast<int32_t>(q - 4);
  }
  return static_cast<int32_t>(CheckResult::NoMacros);
}

uint32_t FindMacroNameEntry(std::span<const uint8_t> names, uint16_t id) {
  const size_t remaining = names.size();
  if (remaining <= 2) return 0;
  size_t e = 2;
  uint16_t count = 0;
  for (;;) {
    uint16_t entryId;
    if (!ReadU16(names, e, entryId) || !ReadU16(names, e + 2, count)) return 0;
    if (entryId == id) break;
    // Skips an entry of 4 header bytes, 2 bytes per character and 2 more: a count of 5 moves e on
    // by 16.
    e += 6 + 2 * size_t{count};
    if (e >= remaining) return 0;
  }
  const uint32_t scan = std::min<uint32_t>(count, kMaxNameScan);
  for (uint32_t c = 0; c < scan; ++c) {
    const size_t at = e + 4 + 2 * size_t{c};
    if (at >= remaining) return 0;
    // Skips the '.' and its zero high byte, so the result points at the first character after the
    // dot.
    if (names[at] == '.') return static_cast<uint32_t>(at + 2);
  }
  return 0;
}

void ExtractModuleName(std::span<const uint8_t> table, size_t pos, ModuleName& name) {
  name.fill(0);
  for (uint32_t c = 0; c < kMaxModuleChars; ++c) {
    const size_t at = pos + 2 * size_t{c};
    if (at >= table.size()) return;
    const uint8_t ch = table[at];
    if (ch == 0 || ch == '.') return;
    // Only the low bytes are kept, at even positions; a name of the full 32 characters has no
    // closing zero.
    name[2 * c] = ch;
  }
}

bool FindModuleNameOf(std::span<const uint8_t> table, size_t namesFrom, int16_t descriptors,
                      uint16_t id, ModuleName& name) {
  for (size_t q = namesFrom; q < table.size(); ++q) {
    // Only a mark byte may begin the names: go straight to the next one.
    const void* mark = std::memchr(table.data() + q, kNamesTableMark, table.size() - q);
    if (mark == nullptr) break;
    q = static_cast<size_t>(static_cast<const uint8_t*>(mark) - table.data());
    uint16_t entries;
    // The count is read as signed, so a count above 32767 turns negative and is always rejected.
    if (!ReadU16(table, q + 1, entries) || static_cast<int16_t>(entries) < descriptors) continue;
    const uint32_t found = FindMacroNameEntry(table.subspan(q + 1), id);
    if (found == 0) continue;
    ExtractModuleName(table, q + 1 + found, name);
    // A matching names table with an empty module name ends the search; no later names table is
    // tried.
    return name[0] != 0;
  }
  return false;
}

int16_t FindModuleStream(ScanContext& ctx, const ModuleName& name, ModuleAction action) {
  // The storage "Macros" itself matches the module name "MACROS".
  bool skipFirst = EntryNameIs(name, "MACROS", NameCase::Exact);
  int16_t result = static_cast<int16_t>(CheckResult::Damaged);
  WalkDirectory(ctx, [&](std::span<const uint8_t> entry, const DirEntryPlace& place) {
    if (!ModuleNameMatches(entry, name)) return WalkStep::Continue;
    if (skipFirst) {
      skipFirst = false;
      return WalkStep::Continue;
    }
    const int32_t start = DirEntryStart(entry);
    const uint32_t size = DirEntrySize(entry);
    if (action == ModuleAction::Inspect) {
      result = static_cast<int16_t>(InspectVbaModule(ctx, start, size));
      return WalkStep::Stop;
    }
    result = start < 0 ? int16_t{-5} : WipeStream(ctx, start, size);
    // The entry then names no stream: start and size are written together.
    static_assert(kDirEntryStreamSize == kDirEntryStart + 4);
    std::array<uint8_t, 8> nowhere{};
    // Start becomes 0xFFFFFFFF and the size, in the next four bytes, becomes 0.
    StoreU32(nowhere.data(), 0xFFFFFFFFu);
    WriteDirEntry(ctx, place, kDirEntryStart, nowhere);
    return WalkStep::Stop;
  });
  return result;
}

CheckResult InspectWord97Macros(ScanContext& ctx) {
  if (!FindTableStream(ctx) || !LocateCommandTable(ctx)) return CheckResult::Damaged;
  // Under 2 bytes the table lacks its two-byte header.
  if (ctx.lcbCmds < 2 || ctx.lcbCmds > kMaxCommandTableBytes) return CheckResult::Damaged;
  std::vector<uint8_t> table(static_cast<size_t>(ctx.lcbCmds));
  if (!TransferCommandTable(ctx, table.data(), static_cast<uint32_t>(table.size()), false)) {
    return CheckResult::Damaged;
  }
  if (table[0] != 0xFF || table[1] < 1 || table[1] > 3) return CheckResult::Damaged;
  const int32_t off = LocateMacroDescriptors(table);
  // Negative values are CheckResult codes and are returned as they are.
  if (off < 0) return static_cast<CheckResult>(off);

  int16_t n;
  {
    uint16_t raw;
    if (!ReadU16(table, static_cast<size_t>(off), raw)) return CheckResult::Damaged;
    n = static_cast<int16_t>(raw);
  }
  if (n <= 0) return CheckResult::Damaged;
  // Names tables are searched only after the last descriptor: off 2 and n 3 give 2 + 4 + 72 = 78.
  const size_t namesFrom = static_cast<size_t>(off) + 4 + kDescriptorSize * static_cast<size_t>(n);

  CheckResult result = CheckResult::Clean;
  for (int16_t i = 0; i < n; ++i) {
    uint16_t id;
    if (!ReadU16(table, static_cast<size_t>(off) + 4 + kDescriptorSize * i + 2, id)) {
      return CheckResult::Damaged;
    }
    ModuleName name;
    if (!FindModuleNameOf(table, namesFrom, n, id, name)) return CheckResult::Damaged;
    const auto r = static_cast<CheckResult>(FindModuleStream(ctx, name, ModuleAction::Inspect));
    if (r == CheckResult::Infected) {
      ctx.infectedMacroIndex = i;
      return CheckResult::Infected;
    }
    // A damaged module does not stop the loop; the first Damaged is kept unless a later macro is
    // infected.
    if (r == CheckResult::Damaged && result == CheckResult::Clean) result = CheckResult::Damaged;
  }
  return result;
}

}  // namespace zurn
