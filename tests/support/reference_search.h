#pragma once
// The straightforward signature search and whole-file pass, kept only to check
// the indexed ones against: every record in table order, a right-to-left
// compare with a last-byte skip, a fresh shift table per record and call.

#include <array>
#include <cstdint>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn::test {

using ShiftTable = std::array<uint8_t, 256>;

// For each byte value: the distance from its last occurrence in `signature` to
// the signature's end (24 for values that do not occur, 0 for the last byte).
void BuildShiftTable(const std::array<uint8_t, kSignatureLength>& signature, ShiftTable& table);

// Same contract as SearchSignatures.
CheckResult ReferenceSearchSignatures(ScanContext& ctx, int16_t length);

// The whole-file pass searching each window with the reference search.
CheckResult ReferenceScanWholeFile(ScanContext& ctx, bool cure);

}  // namespace zurn::test
