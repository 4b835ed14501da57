// Removes one infected Word 97 macro in place: wipes its module stream, takes
// its descriptor out of the command table, writes the shorter table back and
// stores the new length in the FIB. Anything it cannot do precisely falls
// back to the final removal step.

#include <array>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/compound_tables_guard.h"
#include "engine/word/fib_layout.h"
#include "engine/word/final_removal.h"
#include "engine/word/word97_removal.h"
#include "engine/cfb/stream_io.h"
#include "engine/word/word97_command_table.h"
#include "engine/word/word97_macro_check.h"

namespace zurn {
namespace {

constexpr uint32_t kDescriptorSize = 24;

// Stores the new table length and, when asked, clears the template bit. The
// fields are reached through the "WordDocument" stream's own chain: a small
// stream lies in the mini-stream, where its start is a mini-sector number and
// no regular sector's.
void WriteFib(ScanContext& ctx, uint32_t newLength) {
  if (ctx.wordDocStart < 0) return;
  ctx.curStart = ctx.wordDocStart;
  ctx.curInMini = ctx.wordDocInMini;
  std::array<uint8_t, 4> length;
  StoreU32(length.data(), newLength);
  WriteStream(ctx, kFib97LcbCmds, length.data(), length.size());
  if (ctx.flags->clearTemplateFlag != 1) return;
  uint8_t flags = 0;
  if (ReadStream(ctx, kFibFlags, &flags, 1) != 1) return;
  flags = static_cast<uint8_t>(flags & ~1u);
  WriteStream(ctx, kFibFlags, &flags, 1);
}

}  // namespace

RemovalResult RemoveWord97Macro(ScanContext& ctx, int16_t index) {
  // The fallback runs while the tables are still loaded, so that the final
  // step can follow the directory's chain; the guard releases them after.
  if (index < 0) return FinishRemoval(ctx, true);
  CompoundTablesGuard guard(ctx);
  if (LoadCompoundTables(ctx) != 0) return FinishRemoval(ctx, true);

  if (ctx.lcbCmds < 2 || ctx.lcbCmds > kMaxCommandTableBytes) return FinishRemoval(ctx, true);
  std::vector<uint8_t> table(static_cast<size_t>(ctx.lcbCmds));
  if (!TransferCommandTable(ctx, table.data(), static_cast<uint32_t>(table.size()), false) ||
      table[0] != 0xFF || table[1] < 1 || table[1] > 3) {
    return FinishRemoval(ctx, true);
  }
  const int32_t located = LocateMacroDescriptors(table);
  uint16_t rawCount;
  if (located < 0 || !ReadU16(table, static_cast<size_t>(located), rawCount)) {
    return FinishRemoval(ctx, true);
  }
  const auto off = static_cast<size_t>(located);
  const auto n = static_cast<int16_t>(rawCount);
  const size_t descriptor = off + 4 + kDescriptorSize * static_cast<size_t>(index);
  const size_t namesFrom = off + 4 + kDescriptorSize * static_cast<size_t>(n > 0 ? n : 0);
  uint16_t id;
  ModuleName name;
  // The descriptor must lie wholly inside the table to be moved out of it.
  if (n <= 0 || index >= n || namesFrom > table.size() || !ReadU16(table, descriptor + 2, id) ||
      !FindModuleNameOf(table, namesFrom, n, id, name)) {
    return FinishRemoval(ctx, true);
  }

  // A module stream that is not found is no failure: the descriptor goes.
  FindModuleStream(ctx, name, ModuleAction::Wipe);
  if (n == 1) {
    std::vector<uint8_t>().swap(table);
    return FinishRemoval(ctx, false);
  }

  StoreU16(table.data() + off, static_cast<uint16_t>(n - 1));
  std::copy(table.begin() + static_cast<std::ptrdiff_t>(descriptor + kDescriptorSize), table.end(),
            table.begin() + static_cast<std::ptrdiff_t>(descriptor));
  std::fill(table.end() - kDescriptorSize, table.end(), uint8_t{0});
  const auto newLength = static_cast<uint32_t>(table.size() - kDescriptorSize);
  if (!TransferCommandTable(ctx, table.data(), newLength, true)) return FinishRemoval(ctx, true);
  std::vector<uint8_t>().swap(table);

  WriteFib(ctx, newLength);
  return RemovalResult::MacroRemoved;
}

}  // namespace zurn
