#pragma once
// Word 97 macros: the command table in the table stream "1Table" lists macro
// descriptors; each names a macro "Project.Module.Procedure" through the
// macro names table, and the module's code lies in the VBA module stream of
// that name. The locating steps are shared with the Word 97 remover.

#include <array>
#include <cstdint>
#include <span>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

// A module name as UTF-16 (low byte = character, high byte 0), at most 32
// characters, zero-filled.
using ModuleName = std::array<uint8_t, 64>;

// Loads the command table of a Word 97 document (fcCmds / lcbCmds set by the
// document check) and inspects the module stream of every macro in
// descriptor order. Infected at the first infected macro (infectedMacroIndex
// = its index), else Clean, NoMacros or Damaged.
CheckResult InspectWord97Macros(ScanContext& ctx);

// The offset of the descriptor block (its count) in a loaded table, or
// Damaged / NoMacros (negative).
int32_t LocateMacroDescriptors(std::span<const uint8_t> table);

// `names` starts at a macro names table's entry count and runs to the
// table's end. The offset in `names` of the character after the first '.' of
// the entry with name id `id`, or 0 when there is none.
uint32_t FindMacroNameEntry(std::span<const uint8_t> names, uint16_t id);

// Copies the characters from `pos` up to the next '.' or zero (at most 32).
void ExtractModuleName(std::span<const uint8_t> table, size_t pos, ModuleName& name);

// Finds the module name of descriptor `id` in the table: the first macro
// names table after the descriptors (at `namesFrom`) with at least
// `descriptors` entries that holds `id`. False when none does or the name is
// empty.
bool FindModuleNameOf(std::span<const uint8_t> table, size_t namesFrom, int16_t descriptors,
                      uint16_t id, ModuleName& name);

enum class ModuleAction { Inspect, Wipe };

// Walks the directory for the stream of module `name` (entry names compared
// in capitals). Inspect: the result of InspectVbaModule on it. Wipe: zeros
// over the stream, its entry then points nowhere (start -1, size 0); 0 or -5
// as WipeStream. Damaged (-5) when no entry matches.
int16_t FindModuleStream(ScanContext& ctx, const ModuleName& name, ModuleAction action);

}  // namespace zurn
