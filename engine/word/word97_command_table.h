#pragma once
// Where a Word 97 command table lies in its table stream (tableStreamStart,
// tableInMini, at offset fcCmds), and moving it between the stream and memory
// through the stream's map, sector by sector (or mini-sector by mini-sector).

#include <cstdint>

#include "engine/search/scan_context.h"

namespace zurn {

// Command tables above this size are never loaded.
inline constexpr int32_t kMaxCommandTableBytes = 60000;

// True when the table stream's chain reaches offset fcCmds.
bool LocateCommandTable(ScanContext& ctx);

// Reads or writes `length` bytes of the table from fcCmds on. Every piece
// must move whole: a failed seek or chain step, or a read cut short by the
// end of the file, gives false. The next unit is looked up only while bytes
// remain.
bool TransferCommandTable(ScanContext& ctx, uint8_t* buffer, uint32_t length, bool write);

}  // namespace zurn
