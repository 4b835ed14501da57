#pragma once
// The raw pass over a whole file: every byte, no structure, searched in
// 2088-byte chunks behind a 24-byte carry-over so that a signature across two
// chunks is found. The file is read many chunks at a time (about 1 MiB), which
// changes nothing in what is found or written. A file of more than one such
// block gets a first look for signatures over each block, on two threads
// (engine/io/read_ahead.h): only blocks that may hold one are searched chunk
// by chunk.

#include <functional>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

// Without `cure`: Infected at the first occurrence (NotRemovable when the check
// met a VBA project or a workbook), Clean when none. With `cure`: alters every
// occurrence in the file in place and returns Clean. FileError when the size
// cannot be learnt, the start cannot be sought or a read fails.
CheckResult ScanWholeFile(ScanContext& ctx, bool cure);

// The same pass with the search it runs over each window given by the caller
// (same contract as SearchSignatures); ScanWholeFile passes the indexed search.
// `chunksPerRead` is how many chunks one read of the file fetches.
// `firstLook`, when given, is asked where a signature may first occur in a
// read block (with the 24 bytes before it, except at the start of the file;
// or, on a file of more than one block, in the block alone, on either thread,
// and across the seam with the block before): kNoOccurrence when none does,
// otherwise a position p in the bytes it was given such that no occurrence
// there ends before p. It must never answer kNoOccurrence where the search
// would find a signature. A block without one is passed over without the
// per-chunk search, which then finds nothing there either; a file the check
// holds in memory is searched from the chunk holding p.
inline constexpr size_t kWholeFileChunksPerRead = 502;  // 502 x 2088 bytes: just under 1 MiB
inline constexpr size_t kNoOccurrence = static_cast<size_t>(-1);
using WindowSearch = std::function<CheckResult(ScanContext&, int16_t length)>;
using FirstLook = std::function<size_t(const uint8_t* bytes, size_t length)>;
CheckResult ScanWholeFileWith(ScanContext& ctx, bool cure, const WindowSearch& search,
                              size_t chunksPerRead = kWholeFileChunksPerRead, const FirstLook& firstLook = {});

}  // namespace zurn
