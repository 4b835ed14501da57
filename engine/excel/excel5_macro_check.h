#pragma once
// Excel 5.0/95 VBA modules: streams whose names are nine or ten lower-case
// hexadecimal digits. The project walk finds them anywhere in the directory;
// the module inspection follows the chain of length fields inside a module
// stream to its text and searches the first 2112 bytes of it.

#include <cstdint>
#include <span>

#include "engine/search/module_finding.h"
#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

// True when a 128-byte directory entry names an Excel 5.0/95 module stream:
// the low byte of name unit 10 or 11 is zero and the low bytes of units 1 to 9
// are each '0'-'9' or 'a'-'f'.
bool IsExcel5ModuleName(std::span<const uint8_t> entry);

// Infected, Clean, or Damaged (no module candidate at all, or the first module
// that cannot be followed), with the module the walk ended at.
ModuleFinding InspectExcel5Project(ScanContext& ctx);

// Infected, Clean, or Damaged when a read inside the module stream fails.
CheckResult InspectExcel5Module(ScanContext& ctx, int32_t start, uint32_t size);

// Where the fields of an Excel 5.0/95 module stream lie, as far as they have
// been read. Positions are 32-bit and wrap, as the stored lengths say.
inline constexpr uint32_t kExcel5ModuleEntrySize = 12;
inline constexpr uint32_t kExcel5CountFieldSize = 2;

struct Excel5ModuleLayout {
  uint32_t entriesPos = 0;  // O3: the 16-bit entry count N
  uint16_t entryCount = 0;  // N
  uint32_t lengthPos = 0;   // O4: the 32-bit text length L

  // Where entry k lies (32-bit, wrapping as the stored lengths say).
  uint32_t EntryPos(uint32_t k) const { return entriesPos + kExcel5CountFieldSize + kExcel5ModuleEntrySize * k; }
};

// Reads A, B, T and N and fills entriesPos, entryCount and lengthPos of the
// addressed stream (curStart / curInMini). False when a read fails.
bool ReadExcel5ModuleLayout(ScanContext& ctx, Excel5ModuleLayout& layout);

}  // namespace zurn
