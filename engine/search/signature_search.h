#pragma once
// The one signature search every inspector ends in.

#include <cstdint>
#include <span>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"
#include "engine/signatures/signature_matcher.h"

namespace zurn {

// Looks for the signatures of the context's virus table in the first `length`
// bytes of scanBuffer. The first record in table order that occurs anywhere
// wins, at its leftmost occurrence. On a hit: the record's name goes to
// virusName, a name with '!' as its ninth character makes removalStatus
// NotRemovable, the first byte of the match is raised by 2 (so a repeated
// search moves on to the next occurrence), and the result is Infected.
// Otherwise Clean.
CheckResult SearchSignatures(ScanContext& ctx, int16_t length);

// The same search through an index the caller already holds for the context's
// table (a caller that searches many buffers of one unprepared table).
CheckResult SearchSignatures(ScanContext& ctx, int16_t length, const SignatureMatcher& matcher);

// The same search over bytes of any length that the caller holds (a whole
// stream or a decompressed text): the winning record names the virus as above,
// but the bytes are left as they are (they are a copy, searched once).
CheckResult SearchSignaturesIn(ScanContext& ctx, std::span<const uint8_t> bytes);

}  // namespace zurn
