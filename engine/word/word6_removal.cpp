#include "engine/word/word6_removal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/word/cmd_table_editor.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/compound_tables_guard.h"
#include "engine/word/fib_layout.h"
#include "engine/word/final_removal.h"
#include "engine/cfb/stream_io.h"
#include "engine/word/word6_macro_check.h"

namespace zurn {
namespace {

constexpr std::array<uint8_t, 13> kEmptyMacroBody = {0x01, 0x00, 0x64, 0x1B, 0x69, 0x04, 0x4D,
                                                     0x41, 0x49, 0x4E, 0x64, 0x1A, 0x1B};
constexpr uint8_t kFillerByte = 0x64;
// Filler goes out in whole sectors' worth at a time: each write re-walks the
// stream's chain, so few large pieces keep a long text cheap.
constexpr size_t kFillerPiece = 64 * 512;
constexpr const char* kCapVirus = "Winword.CAP";

void AddressWordDocument(ScanContext& ctx) {
  ctx.curStart = ctx.wordDocStart;
  ctx.curInMini = ctx.wordDocInMini;
}

// Reads the whole command table. A table that runs past the end of the file
// reads short without an error, leaving the buffer's bytes as they were; two
// reads into differently filled buffers show any byte that was not delivered.
bool ReadWholeTable(ScanContext& ctx, std::vector<uint8_t>& table) {
  const auto length = static_cast<uint16_t>(table.size());
  std::vector<uint8_t> check(table.size(), 0xFF);
  std::fill(table.begin(), table.end(), 0x00);
  AddressWordDocument(ctx);
  if (ReadStream(ctx, ctx.fcCmds, table.data(), length) != length) return false;
  if (ReadStream(ctx, ctx.fcCmds, check.data(), length) != length) return false;
  return table == check;
}

// Puts the edited table back (only its new length) and records that length
// in the FIB. The results are left to the next check pass to judge.
void WriteBack(ScanContext& ctx, const CmdTableEditor& editor) {
  AddressWordDocument(ctx);
  WriteStream(ctx, ctx.fcCmds, editor.table().data(), static_cast<uint16_t>(editor.tableLength()));
  uint8_t length[4];
  StoreU32(length, static_cast<uint32_t>(editor.tableLength()));
  WriteStream(ctx, kFib6LcbCmds, length, 4);
}

void ClearTemplateBit(ScanContext& ctx) {
  if (ctx.flags->clearTemplateFlag != 1) return;
  AddressWordDocument(ctx);
  uint8_t flags = 0;
  if (ReadStream(ctx, kFibFlags, &flags, 1) != 1) return;
  flags &= static_cast<uint8_t>(~1u);
  WriteStream(ctx, kFibFlags, &flags, 1);
}

}  // namespace

int16_t OverwriteMacroText(ScanContext& ctx, uint32_t offset, uint32_t length, uint8_t key) {
  std::array<uint8_t, kEmptyMacroBody.size()> body = kEmptyMacroBody;
  std::vector<uint8_t> filler(kFillerPiece, kFillerByte);
  if (key != 0) {
    for (auto& b : body) b ^= key;
    for (auto& b : filler) b ^= key;
  }
  AddressWordDocument(ctx);
  if (length < body.size()) return -1;
  if (WriteStream(ctx, offset, body.data(), body.size()) != static_cast<int32_t>(body.size())) return -1;

  uint64_t position = static_cast<uint64_t>(offset) + body.size();
  uint64_t remaining = length - body.size();
  while (remaining > 0) {
    // Stream offsets are 32-bit: nothing beyond them belongs to the stream.
    if (position > UINT32_MAX) return -1;
    const auto piece = static_cast<uint16_t>(std::min<uint64_t>(remaining, kFillerPiece));
    if (WriteStream(ctx, static_cast<uint32_t>(position), filler.data(), piece) != piece) return -1;
    position += piece;
    remaining -= piece;
  }
  return 0;
}

RemovalResult RemoveWord6Macro(ScanContext& ctx, int16_t index) {
  if (ctx.infectedMacroIndex == -1) return FinishRemoval(ctx, true);

  CompoundTablesGuard tables(ctx);
  if (!ctx.file->Seek(kCompoundHeaderSize) || LoadCompoundTables(ctx) != 0) {
    // What a failed load obtained is released before the fallback.
    FreeCompoundTables(ctx);
    return FinishRemoval(ctx, true);
  }
  if (ctx.lcbCmds < 4 || ctx.lcbCmds > kMaxCmdTableBytes) return FinishRemoval(ctx, true);

  std::vector<uint8_t> table(static_cast<size_t>(ctx.lcbCmds));
  if (!ReadWholeTable(ctx, table)) return FinishRemoval(ctx, true);

  MacroTableSpot spot;
  if (FindMacroTable(table, spot) != MacroTableSearch::Found) return FinishRemoval(ctx, true);
  const int16_t count = LoadI16(table.data() + spot.firstEntry - 2);
  // The entry to remove must be one of the counted entries and lie wholly
  // inside the table.
  const size_t entry = spot.firstEntry + static_cast<size_t>(std::max<int16_t>(index, 0)) * kMacroEntrySize;
  if (index < 0 || count <= index || entry + kMacroEntrySize > table.size()) {
    return FinishRemoval(ctx, true);
  }

  CmdTableEditor editor(table, spot.kind, static_cast<uint16_t>(count), spot.firstEntry);
  editor.LocateTableRecords();

  if (std::strcmp(ctx.VirusName(), kCapVirus) == 0) {
    const int32_t n = editor.RemoveNamedMacro("TOOLSMACRO") + editor.RemoveNamedMacro("FILETEMPLATES");
    if (n != 0) {
      WriteBack(ctx, editor);
      return RemovalResult::MacroRemoved;
    }
  }
  if (editor.RemoveStubMacros() != 0) {
    WriteBack(ctx, editor);
    return RemovalResult::MacroRemoved;
  }

  if (ctx.flags->overwriteMacroTextNow) {
    const uint8_t* e = table.data() + entry;
    OverwriteMacroText(ctx, LoadU32(e + kEntryTextOffset), LoadU32(e + kEntryTextLength), e[kEntryKey]);
  }
  editor.RemoveMacro(static_cast<uint16_t>(index));
  AddressWordDocument(ctx);
  WriteStream(ctx, ctx.fcCmds, editor.table().data(), static_cast<uint16_t>(editor.tableLength()));
  ClearTemplateBit(ctx);
  uint8_t length[4];
  StoreU32(length, static_cast<uint32_t>(editor.tableLength()));
  AddressWordDocument(ctx);
  WriteStream(ctx, kFib6LcbCmds, length, 4);

  if (editor.macroCount() == 0 && editor.kind() == 1) return FinishRemoval(ctx, true);
  return RemovalResult::MacroRemoved;
}

}  // namespace zurn
