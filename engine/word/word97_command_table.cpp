/*
 * Finds the command table at fcCmds in the table stream and moves it through a StreamMap built
 * from tableStreamStart and tableInMini, which gives the file offset of a sector or mini-sector of
 * the stream. LocateCommandTable only checks that the map reaches fcCmds, and TransferCommandTable
 * walks the same map again one unit at a time.
 */
#include "engine/word/word97_command_table.h"

#include <algorithm>

#include "engine/cfb/stream_map.h"

namespace zurn {

bool LocateCommandTable(ScanContext& ctx) {
  StreamMap table(ctx.tableStreamStart, ctx.tableInMini != 0);
  uint64_t position;
  return table.UnitOffset(ctx, ctx.fcCmds / table.UnitSize(), position);
}

bool TransferCommandTable(ScanContext& ctx, uint8_t* buffer, uint32_t length, bool write) {
  if (length == 0) return true;
  StreamMap table(ctx.tableStreamStart, ctx.tableInMini != 0);
  const uint32_t unit = table.UnitSize();
  uint32_t n = ctx.fcCmds / unit;
  uint64_t position;
  if (!table.UnitOffset(ctx, n, position)) return false;
  position += ctx.fcCmds % unit;
  // The first piece runs only to the end of the unit that holds fcCmds: with 512-byte units and
  // fcCmds 1000, it starts 488 bytes into unit 1 and is at most 24 bytes long.
  uint32_t piece = std::min(unit - ctx.fcCmds % unit, length);
  uint32_t done = 0;
  for (;;) {
    if (!ctx.file->Seek(position)) return false;
    const int64_t moved =
        write ? ctx.file->Write(buffer + done, piece) : ctx.file->Read(buffer + done, piece);
    if (moved != static_cast<int64_t>(piece)) return false;
    done += piece;
    if (done >= length) return true;
    piece = std::min(unit, length - done);
    if (!table.UnitOffset(ctx, ++n, position)) return false;
  }
}

}  // namespace zurn
