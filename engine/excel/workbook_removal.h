#pragma once
// Removal of the one VBA module of a workbook that the check handed over in
// projectModule.

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

// Wipes the module handed over in projectModule: as an Office 97 module
// (RemoveVba97Module) when flags.vbaCurFlag is set, else as an Excel 5.0/95
// module. Loads and releases the compound tables.
RemovalResult RemoveWorkbookMacros(ScanContext& ctx);

// Office 97 project: zeros the module stream addressed by curStart/curInMini
// (projectModule.size bytes), then blanks the header of the ObProj record (0x00D3,
// length 0) of the first "Workbook" stream. MacroRemoved, or NotRemovable at
// the first failure (what was written stays written). Needs loaded tables.
RemovalResult RemoveVba97Module(ScanContext& ctx);

}  // namespace zurn
