#pragma once
// Removal of the one VBA module that the check handed over in projectModule. RemoveWorkbookMacros
// itself is declared with the other removers in engine/removal.h.

#include "engine/result_codes.h"
#include "engine/scan_context.h"

namespace zurn {

// Office 97 project: zeros the module stream addressed by curStart/curInMini
// (projectModule.size bytes), then blanks the header of the ObProj record (0x00D3,
// length 0) of the first "Workbook" stream. MacroRemoved, or NotRemovable at
// the first failure (what was written stays written). Needs loaded tables.
RemovalResult RemoveVba97Module(ScanContext& ctx);

}  // namespace zurn
