#include "engine/word/final_removal.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/word/fib_layout.h"
#include "engine/cfb/stream_io.h"
#include "engine/cfb/stream_map.h"
#include "engine/search/whole_file_scan.h"

namespace zurn {
namespace {

constexpr uint8_t kWord6IdentLow = 0xDC;
constexpr uint8_t kWord6IdentHigh = 0xA5;
constexpr uint8_t kHiddenNameMark = 0x40;

bool ReadAt(ScanContext& ctx, uint64_t offset, uint8_t* buffer, size_t n) {
  return ctx.file->Seek(offset) && ctx.file->Read(buffer, n) == static_cast<int64_t>(n);
}

bool WriteAt(ScanContext& ctx, uint64_t offset, const uint8_t* buffer, size_t n) {
  return ctx.file->Seek(offset) && ctx.file->Write(buffer, n) == static_cast<int64_t>(n);
}

// File offset of FIB field `field`. A FIB in regular sectors is contiguous;
// one in the mini-stream is found mini-sector by mini-sector.
bool FibFieldOffset(ScanContext& ctx, uint64_t fibOffset, uint32_t field, uint64_t& out) {
  if (!ctx.wordDocInMini) {
    out = fibOffset + field;
    return true;
  }
  StreamMap wordDocument(ctx.wordDocStart, true);
  if (!wordDocument.UnitOffset(ctx, field / kMiniSectorSize, out)) return false;
  out += field % kMiniSectorSize;
  return true;
}

bool ClearTemplateBit(ScanContext& ctx, uint64_t fibOffset) {
  if (ctx.flags->clearTemplateFlag != 1) return true;
  uint8_t flags;
  if (!ReadAt(ctx, fibOffset + kFibFlags, &flags, 1)) return false;
  flags &= static_cast<uint8_t>(~1u);
  return WriteAt(ctx, fibOffset + kFibFlags, &flags, 1);
}

// The two command-table fields that make the table the 2 bytes before the
// table that follows it.
std::array<uint8_t, 8> CutFields(uint32_t fcPlcmcr) {
  std::array<uint8_t, 8> fields;
  StoreU32(fields.data(), fcPlcmcr - 2);
  StoreU32(fields.data() + 4, 2);
  return fields;
}

// The FIB's identifier is one the document check accepts. Guards the start
// that a check kept across a whole-file pass, which no longer knows whether
// the stream lay in the mini-stream: a FIB looked for in the wrong place is
// some other stream's bytes, never to be written. A Word 97 FIB was accepted
// by its own identifier; any other accepted one (0 among them, as in a zeroed
// sector) is not it.
bool HoldsWordIdent(ScanContext& ctx, uint64_t fibOffset) {
  uint8_t ident[2];
  if (!ReadAt(ctx, fibOffset, ident, 2)) return false;
  const uint16_t found = LoadU16(ident);
  return ctx.isWord97 ? found == kWord97Ident : IsAcceptedFibIdent(found);
}

// File offset of the FIB of the stream starting at wordDocStart.
bool LocateFib(ScanContext& ctx, uint64_t& fibOffset) {
  if (!ctx.wordDocInMini) {
    fibOffset = SectorFileOffset(ctx.wordDocStart);
    return true;
  }
  return MiniSectorFileOffset(ctx, ctx.wordDocStart, fibOffset);
}

// Loads the compound tables for one call when none are loaded and releases
// what it loaded; tables a caller holds are left to the caller.
class TablesForCall {
 public:
  explicit TablesForCall(ScanContext& ctx) : ctx_(ctx) {}
  ~TablesForCall() {
    if (loaded_) FreeCompoundTables(ctx_);
  }
  void Ensure() {
    if (!ctx_.fatSectorList.empty()) return;
    loaded_ = true;
    if (!ctx_.file->Seek(kCompoundHeaderSize) || LoadCompoundTables(ctx_) != 0) {
      // A partial load must not be walked.
      FreeCompoundTables(ctx_);
    }
  }

 private:
  ScanContext& ctx_;
  bool loaded_ = false;
};

}  // namespace

int16_t ResetWord6Cmds(ScanContext& ctx, uint64_t fibOffset) {
  uint64_t place;
  uint8_t plcmcr[4];
  if (!FibFieldOffset(ctx, fibOffset, kFib6FcPlcmcr, place) || !ReadAt(ctx, place, plcmcr, 4)) return -1;
  const auto fields = CutFields(LoadU32(plcmcr));
  if (!FibFieldOffset(ctx, fibOffset, kFib6FcCmds, place) || !WriteAt(ctx, place, fields.data(), 8)) {
    return -1;
  }
  return ClearTemplateBit(ctx, fibOffset) ? 8 : -1;
}

int16_t ResetWord97Cmds(ScanContext& ctx, uint64_t fibOffset) {
  uint8_t plcmcr[4];
  if (!ReadAt(ctx, fibOffset + kFib97FcPlcmcr, plcmcr, 4)) return -1;
  const auto fields = CutFields(LoadU32(plcmcr));
  if (!WriteAt(ctx, fibOffset + kFib97FcCmds, fields.data(), 8)) return -1;
  if (!ClearTemplateBit(ctx, fibOffset)) return -1;

  // Without tables (they could not be loaded) the directory's first sector
  // is still read: its chain cannot be followed further.
  const std::vector<DirEntry> unloaded = ctx.directory.empty() ? ReadDirectory(ctx) : std::vector<DirEntry>{};
  for (const DirEntry& entry : ctx.directory.empty() ? unloaded : ctx.directory) {
    if (!EntryNameIs(std::span(entry.bytes).first(kDirEntryNameBytes), "Macros", NameCase::Exact)) continue;
    const uint8_t hidden = kHiddenNameMark;
    return WriteDirEntry(ctx, entry.place, kDirEntryName, std::span(&hidden, 1)) ? 8 : -1;
  }
  return -1;
}

int64_t FindNextFib(ScanContext& ctx, int64_t after) {
  const int64_t size = ctx.file->Size();
  if (size < 0) return -1;
  int64_t position = after < 0 ? 0 : after + 16;
  if (!ctx.file->Seek(static_cast<uint64_t>(position))) return -1;
  uint8_t* buffer = ctx.scanBuffer.data();
  while (position < size) {
    const auto chunk = static_cast<size_t>(std::min<int64_t>(size - position, kScanBufferSize));
    if (ctx.file->Read(buffer, chunk) != static_cast<int64_t>(chunk)) return -1;
    for (size_t p = 0; p + 1 < chunk; p += 16) {
      if (buffer[p] == kWord6IdentLow && buffer[p + 1] == kWord6IdentHigh) {
        return position + static_cast<int64_t>(p);
      }
    }
    position += static_cast<int64_t>(chunk);
  }
  return -1;
}

RemovalResult FinishRemoval(ScanContext& ctx, bool rescan) {
  if (ctx.isWord97) ctx.wordDocInMini = 0;

  TablesForCall tables(ctx);
  int16_t result;
  if (ctx.wordDocStart != -1) {
    // Chains are followed for a FIB in the mini-stream and for the Word 97
    // directory walk; a FIB in regular sectors is found by its offset alone.
    if (ctx.wordDocInMini || ctx.isWord97) tables.Ensure();
    uint64_t fib;
    if (!LocateFib(ctx, fib) || !HoldsWordIdent(ctx, fib)) {
      result = -1;
    } else {
      result = ctx.isWord97 ? ResetWord97Cmds(ctx, fib) : ResetWord6Cmds(ctx, fib);
    }
  } else {
    // Candidates found by their file offset are contiguous FIBs.
    ctx.wordDocInMini = 0;
    int64_t pos = FindNextFib(ctx, -1);
    if (pos < 0) return RemovalResult::NotRemovable;
    if (ctx.isWord97) tables.Ensure();
    while (pos >= 0) {
      const auto fib = static_cast<uint64_t>(pos);
      if (ctx.isWord97) {
        ResetWord97Cmds(ctx, fib);
      } else {
        ResetWord6Cmds(ctx, fib);
      }
      pos = FindNextFib(ctx, pos);
    }
    result = 8;
  }
  if (rescan) ScanWholeFile(ctx, true);
  return static_cast<RemovalResult>(result);
}

}  // namespace zurn
