#pragma once
// Moves bytes between a stream of a compound file and a memory buffer, in
// place: nothing here changes a stream's length or the allocation tables.
// The stream is named by ctx.curInMini and ctx.curStart; every call follows
// its chain from the start.

#include <cstdint>

#include "engine/scan_context.h"

namespace zurn {

// count when every piece was moved, 0 when count is 0 (nothing touched), -1
// when a chain step, a seek, a read or a write fails. A read cut short by the
// end of the file is no failure: the bytes not delivered keep their contents.
// A write never extends the stream: pieces past the chain's end are not
// written and the result is -1.
int32_t TransferStream(ScanContext& ctx, uint32_t offset, uint8_t* buffer, uint16_t count,
                       bool write);
int32_t ReadStream(ScanContext& ctx, uint32_t offset, uint8_t* buffer, uint16_t count);
int32_t WriteStream(ScanContext& ctx, uint32_t offset, const uint8_t* buffer, uint16_t count);

// Overwrites the stream starting at `start` and `size` bytes long with zeros,
// whole sectors (or mini-sectors) at a time; the stream is in the mini-stream
// when its size is below the cutoff. 0 = done, -5 = a step, seek or write
// failed (what was written stays written).
int16_t WipeStream(ScanContext& ctx, int32_t start, uint32_t size);

}  // namespace zurn
