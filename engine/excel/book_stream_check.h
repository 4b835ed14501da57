#pragma once
// Excel 5.0/95 "Book" stream: a virus can live in the defined names. The
// inspection walks the BIFF records at the start of the stream to the record
// 0x00A4 of 6 data bytes, searches the NAME records (0x0018, 50 data bytes)
// after it, and accepts a match only in a block of exactly fourteen NAME
// records.

#include <cstdint>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

// Infected or Clean, never Damaged: a record that cannot be read, or one too
// long to be real, ends the walk as clean. curStart and curInMini are
// restored before it returns.
CheckResult InspectBookStream(ScanContext& ctx, int32_t start, uint32_t size);

}  // namespace zurn
