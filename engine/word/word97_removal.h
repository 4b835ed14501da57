#pragma once
// Word 97 macro removal.

#include <cstdint>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

// Removes one infected Word 97 macro in place: wipes its module stream, takes
// its descriptor out of the command table, writes the shorter table back and
// stores the new length in the FIB. Anything it cannot do precisely falls
// back to FinishRemoval.
RemovalResult RemoveWord97Macro(ScanContext& ctx, int16_t index);

}  // namespace zurn
