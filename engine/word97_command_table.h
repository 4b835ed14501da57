#pragma once
// Where a Word 97 command table lies in its table stream, and moving it
// between the stream and memory sector by sector (or mini-sector by
// mini-sector) along the stream's chain.

#include <cstdint>

#include "engine/scan_context.h"

namespace zurn {

// Command tables above this size are never loaded.
inline constexpr int32_t kMaxCommandTableBytes = 60000;

// Sets cmdsSector and cmdsSectorOffset for offset fcCmds of the table stream
// (tableStreamStart, tableInMini). False when a chain step fails.
bool LocateCommandTable(ScanContext& ctx);

// Reads or writes `length` bytes of the table from cmdsSector +
// cmdsSectorOffset on. Every piece must move whole: a failed seek or chain
// step, or a read cut short by the end of the file, gives false. The next
// sector is looked up only while bytes remain.
bool TransferCommandTable(ScanContext& ctx, uint8_t* buffer, uint32_t length, bool write);

}  // namespace zurn
