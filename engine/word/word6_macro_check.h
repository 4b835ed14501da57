#pragma once
// Word 6/95 macros: the command table in the "WordDocument" stream holds a
// macro table of 24-byte entries, each giving the place, length and XOR key of
// one macro's tokenised text. The inspection searches the start of every text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

inline constexpr int32_t kMaxCmdTableBytes = 60000;
inline constexpr size_t kMacroEntrySize = 24;
inline constexpr uint8_t kMacroEntryMark = 0x55;
inline constexpr size_t kMacroSearchLimit = 2112;

// Fields of a macro entry, as offsets from its first byte.
inline constexpr size_t kEntryKey = 1;
inline constexpr size_t kEntryNameId = 2;
inline constexpr size_t kEntryString1 = 4;
inline constexpr size_t kEntryString2 = 6;
inline constexpr size_t kEntryTextLength = 12;
inline constexpr size_t kEntryTextOffset = 20;

// Where the macro entries of a command table start (the 16-bit count stands
// just before): kind 1 at 4; kinds 2 and 3 at the first 0x55 that begins a
// run of `count` marked entries ending at least 5 bytes before the table's
// end. nullopt when the table is not usable (bad first byte or kind) or
// holds no such run.
struct MacroTableSpot {
  uint8_t kind = 0;
  size_t firstEntry = 0;
};
enum class MacroTableSearch { Found, Unusable, NotFound };
MacroTableSearch FindMacroTable(std::span<const uint8_t> table, MacroTableSpot& spot);

// Infected (infectedMacroIndex set), Clean, NoMacros or Damaged. Reads
// fcCmds, lcbCmds, wordDocStart and wordDocInMini; never writes to the file.
CheckResult InspectWord6Macros(ScanContext& ctx);

// Searches the first 2112 bytes of one macro text (decrypted with key):
// Infected or Clean, Damaged when the text cannot be read.
CheckResult CheckWord6Macro(ScanContext& ctx, uint32_t offset, uint32_t length, uint8_t key);

}  // namespace zurn
