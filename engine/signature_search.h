#pragma once
// The one signature search every inspector ends in.

#include <array>
#include <cstdint>

#include "engine/result_codes.h"
#include "engine/scan_context.h"

namespace zurn {

using ShiftTable = std::array<uint8_t, 256>;

// For each byte value: the distance from its last occurrence in `signature` to
// the signature's end (24 for values that do not occur, 0 for the last byte).
void BuildShiftTable(const std::array<uint8_t, kSignatureLength>& signature, ShiftTable& table);

// Looks for the signatures of the context's virus table, in table order, in the
// first `length` bytes of scanBuffer. On a hit: the record's name goes to
// virusName, a name with '!' as its ninth character makes removalStatus
// NotRemovable, the first byte of the match is raised by 2 (so a repeated search
// moves on to the next occurrence), and the result is Infected. Otherwise Clean.
CheckResult SearchSignatures(ScanContext& ctx, int16_t length);

}  // namespace zurn
