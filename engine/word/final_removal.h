#pragma once
// The last resort of the Word removers: cut the command table off in the FIB,
// so that Word sees no macros, and alter every remaining signature occurrence
// in the file's raw bytes.

#include <cstdint>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

// Cuts the command table off in the FIB and, with rescan, alters every
// remaining signature occurrence of the file.
RemovalResult FinishRemoval(ScanContext& ctx, bool rescan);

// Word 6/95 FIB at file offset fibOffset (its later fields found through the
// mini-stream when wordDocInMini is set): fcCmds := fcPlcmcr - 2, lcbCmds := 2,
// template bit cleared when clearTemplateFlag is 1. 8, or -1 when a chain
// step, seek, read or write fails.
int16_t ResetWord6Cmds(ScanContext& ctx, uint64_t fibOffset);

// The same for a Word 97 FIB (always contiguous), then renames the first
// "Macros" directory entry so that Word no longer finds the macro storage.
// 8 when an entry was renamed, -1 otherwise (the table is cut off anyway).
int16_t ResetWord97Cmds(ScanContext& ctx, uint64_t fibOffset);

// File offset of the next Word 6/95 FIB identifier on a 16-byte boundary,
// from 0 (after < 0) or from after + 16; -1 when there is none.
int64_t FindNextFib(ScanContext& ctx, int64_t after);

}  // namespace zurn
