#pragma once
// Word 6/95 macro removal.

#include <cstdint>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

RemovalResult RemoveWord6Macro(ScanContext& ctx, int16_t index);

// Overwrites `length` bytes of the "WordDocument" stream at `offset` with an
// empty macro body and 0x64 filler, XORed with key when key is not 0. 0, or
// -1 when the text is shorter than the body or a write fails (a write past
// the stream's chain is cut at its end).
int16_t OverwriteMacroText(ScanContext& ctx, uint32_t offset, uint32_t length, uint8_t key);

}  // namespace zurn
