#pragma once
// Removal of a virus that the VBA project search found in a Word 97 document:
// the infected module stream is wiped through its chain, then the final
// removal step cuts the command table and renames the macro storage, so that
// Word no longer loads the project. (A workbook's module goes through the
// Excel 97 remover, which the search prepares; see vba_project_search.h.)

#include <cstdint>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

// Wipes the stream named by projectModule through its chain (the whole chain
// is known good before the first zero is written): MacroRemoved, or
// NotRemovable with nothing written. A package's vbaProject.bin, which has no
// document stream beside it to disable, is cured by this alone.
RemovalResult WipeProjectModule(ScanContext& ctx);

// Wipes the stream named by projectModule, then runs
// FinishRemoval without the raw-byte rescan. MacrosDisabled when both were
// done; NotRemovable when the module's chain does not cover it (nothing is
// written then) or the wipe fails; RemovalFailed when the module is wiped but
// the project could not be disabled.
RemovalResult RemoveProjectModule(ScanContext& ctx);

// The Word 97 remover the per-file check calls: RemoveProjectModule when the
// latest detection came from the project search, else RemoveWord97Macro.
RemovalResult RemoveWord97MacroOrModule(ScanContext& ctx, int16_t index);

}  // namespace zurn
