#pragma once
// The one reader and writer of compound-file streams. Bytes move between a
// stream and memory in place: nothing here changes a stream's length or the
// allocation tables. Each stream's chain is mapped once (engine/cfb/stream_map.h)
// and every call goes through that map.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/cfb/compound_file.h"

namespace zurn {

// The stream named by ctx.curInMini and ctx.curStart; its map is kept while
// the context addresses the same stream. count when every piece was moved, 0
// when count is 0 (nothing touched), -1 when a chain step, a seek, a read or
// a write fails. A read cut short by the end of the file is no failure: the
// bytes not delivered keep their contents. A write never extends the stream:
// pieces past the chain's end are not written and the result is -1.
int32_t TransferStream(CompoundFile& ctx, uint32_t offset, uint8_t* buffer, uint16_t count,
                       bool write);
int32_t ReadStream(CompoundFile& ctx, uint32_t offset, uint8_t* buffer, uint16_t count);
int32_t WriteStream(CompoundFile& ctx, uint32_t offset, const uint8_t* buffer, uint16_t count);

// Opens the compound file at ctx.file as a check opens it: the header read
// from its start, the tables loaded and the mini-stream's start taken from
// the root entry. False when any of them cannot be read.
bool OpenCompoundFile(CompoundFile& ctx);

// Reads the stream at `start`, `size` bytes long (in the mini-stream when
// below the cutoff), into `out`, at most `limit` bytes. False when a seek or
// read fails (not when a unit is cut short by the end of the file: the stream
// ends there, as it does where its chain ends or breaks; `out` holds the
// bytes before). `out` never grows past what the file can hold.
bool ReadWholeStream(CompoundFile& ctx, int32_t start, uint32_t size, size_t limit, std::vector<uint8_t>& out);

// True when the chain of the stream covers all `size` bytes with units that
// lie wholly inside the file (what a wipe of the stream will write), without
// reading the stream's bytes.
bool StreamCovers(CompoundFile& ctx, int32_t start, uint32_t size);

// Overwrites the stream starting at `start` and `size` bytes long with zeros,
// whole sectors (or mini-sectors) at a time; the stream is in the mini-stream
// when its size is below the cutoff. 0 = done, -5 = a step, seek or write
// failed (what was written stays written).
int16_t WipeStream(CompoundFile& ctx, int32_t start, uint32_t size);

}  // namespace zurn
