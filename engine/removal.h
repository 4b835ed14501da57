#pragma once
// The removers the per-file check chooses from, and the final removal step
// they share. Each works in place on the reopened file of the same context and
// releases the compound tables and its table blocks on every path.

#include "engine/result_codes.h"
#include "engine/scan_context.h"

namespace zurn {

RemovalResult RemoveWord6Macro(ScanContext& ctx, int16_t index);
RemovalResult RemoveWord97Macro(ScanContext& ctx, int16_t index);
RemovalResult RemoveWorkbookMacros(ScanContext& ctx);
// Cuts the command table off in the FIB and, with rescan, alters every
// remaining signature occurrence of the file.
RemovalResult FinishRemoval(ScanContext& ctx, bool rescan);

}  // namespace zurn
