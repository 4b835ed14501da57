#pragma once
// Office 97 VBA projects: the storages "_VBA_PROJECT_CUR" (Excel 97) and
// "Macros" (Word 97) hold a storage "VBA" with the project streams and one
// stream per module. The module's source lies after its compiled part; the
// inspection follows the module stream's layout to that point and searches
// what follows.

#include <cstdint>

#include "engine/search/module_finding.h"
#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

// At most this many bytes after the compiled part of a module are searched.
inline constexpr uint32_t kMaxSearchedModuleBytes = 2112;

// Walks the whole directory and inspects every module stream that stands
// after at least two of the container names. Infected at the first infected
// module, Clean when some module parsed, NoMacros when none did; the module
// returned is the infected one, else the last inspected.
ModuleFinding InspectVbaProject(ScanContext& ctx);

// Follows the module layout of the stream at `start` (`size` bytes; in the
// mini-stream when below the cutoff) and searches its source part.
// Infected, Clean or Damaged.
CheckResult InspectVbaModule(ScanContext& ctx, int32_t start, uint32_t size);

}  // namespace zurn
