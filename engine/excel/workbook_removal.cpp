#include "engine/excel/workbook_removal.h"

#include <algorithm>
#include <array>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/compound_tables_guard.h"
#include "engine/excel/excel5_macro_check.h"
#include "engine/cfb/stream_io.h"

namespace zurn {
namespace {

constexpr uint16_t kObProjType = 0x00D3;
constexpr uint16_t kMaxRecordLength = 8320;
constexpr int kMaxWorkbookRecords = 128;
constexpr uint32_t kVba97WipePiece = 512;
constexpr uint32_t kExcel5WipePiece = 2048;
constexpr std::array<uint8_t, 12> kBlankModuleEntry = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF};

bool WriteAll(ScanContext& ctx, uint32_t offset, const uint8_t* bytes, uint16_t count) {
  return WriteStream(ctx, offset, bytes, count) == count;
}

// Zeros `count` bytes of the addressed stream from `offset`, `piece` bytes at a
// time from the start of scanBuffer (which the caller has zeroed).
bool ZeroRange(ScanContext& ctx, uint32_t offset, uint32_t count, uint32_t piece) {
  for (uint32_t done = 0; done < count;) {
    const auto n = static_cast<uint16_t>(std::min(piece, count - done));
    if (!WriteAll(ctx, offset + done, ctx.scanBuffer.data(), n)) return false;
    done += n;
  }
  return true;
}

// Finds the ObProj record among the first 128 records of the addressed
// "Workbook" stream and blanks its header. A header that is already blank
// (type 0, length 0: no such record exists in a workbook) is the ObProj an
// earlier pass over the same file blanked, when a workbook with several
// infected modules loses them one per pass: the project is already disabled.
RemovalResult BlankObProj(ScanContext& ctx) {
  uint32_t offset = 0;
  for (int i = 0; i < kMaxWorkbookRecords; ++i) {
    std::array<uint8_t, 4> header{};
    if (ReadStream(ctx, offset, header.data(), 4) != 4) return RemovalResult::NotRemovable;
    const uint16_t type = LoadU16(header.data());
    const uint16_t length = LoadU16(header.data() + 2);
    if (length > kMaxRecordLength) break;
    if (type == 0 && length == 0) return RemovalResult::MacroRemoved;
    if (type == kObProjType && length == 0) {
      static constexpr std::array<uint8_t, 4> kZeros{};
      return WriteAll(ctx, offset, kZeros.data(), 4) ? RemovalResult::MacroRemoved
                                                     : RemovalResult::NotRemovable;
    }
    offset += 4u + length;
  }
  return RemovalResult::NotRemovable;
}

RemovalResult RemoveExcel5Module(ScanContext& ctx) {
  Excel5ModuleLayout layout;
  if (!ReadExcel5ModuleLayout(ctx, layout)) return RemovalResult::NotRemovable;

  std::fill_n(ctx.scanBuffer.begin(), kExcel5WipePiece, uint8_t{0});
  for (uint32_t k = 0; k < layout.entryCount; ++k) {
    const uint32_t at = layout.EntryPos(k);
    if (!WriteAll(ctx, at, kBlankModuleEntry.data(), kBlankModuleEntry.size())) {
      return RemovalResult::NotRemovable;
    }
  }

  std::array<uint8_t, 4> field{};
  if (ReadStream(ctx, layout.lengthPos, field.data(), 4) != 4) return RemovalResult::NotRemovable;
  if (!ZeroRange(ctx, layout.lengthPos + 4, LoadU32(field.data()), kExcel5WipePiece)) {
    return RemovalResult::NotRemovable;
  }

  // The module's header byte 1 moves on by one, so the program sees the
  // module as changed.
  uint8_t mark = 0;
  if (ReadStream(ctx, 1, &mark, 1) != 1) return RemovalResult::NotRemovable;
  mark = static_cast<uint8_t>(mark + 1);
  if (!WriteAll(ctx, 1, &mark, 1)) return RemovalResult::NotRemovable;
  return RemovalResult::MacroRemoved;
}

}  // namespace

RemovalResult RemoveVba97Module(ScanContext& ctx) {
  std::fill_n(ctx.scanBuffer.begin(), kVba97WipePiece, uint8_t{0});
  if (!ZeroRange(ctx, 0, ctx.projectModule.size, kVba97WipePiece)) {
    return RemovalResult::NotRemovable;
  }

  // The project belongs to the first "Workbook" stream of the directory.
  RemovalResult result = RemovalResult::NotRemovable;
  WalkDirectory(ctx, [&](std::span<const uint8_t> entry, const DirEntryPlace&) {
    if (!EntryNameIs(entry.first(kDirEntryNameBytes), "Workbook", NameCase::Exact)) return WalkStep::Continue;
    const uint32_t size = DirEntrySize(entry);
    ctx.curStart = DirEntryStart(entry);
    ctx.curInMini = size < ctx.miniCutoff ? 1 : 0;
    result = BlankObProj(ctx);
    return WalkStep::Stop;
  });
  return result;
}

RemovalResult RemoveWorkbookMacros(ScanContext& ctx) {
  CompoundTablesGuard tables(ctx);
  if (LoadCompoundTables(ctx) != 0) return RemovalResult::NotRemovable;
  ctx.curStart = ctx.projectModule.start;
  ctx.curInMini = ctx.projectModule.size < ctx.miniCutoff ? 1 : 0;
  if (ctx.flags->vbaCurFlag != 0) return RemoveVba97Module(ctx);
  return RemoveExcel5Module(ctx);
}

}  // namespace zurn
