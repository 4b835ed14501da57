#pragma once
// The engine operations the per-file check calls, as one table of function
// pointers held by the session. The programs bind the real engine
// (RealDocumentEngine, set by InitialiseOptions); tests can bind their own to
// drive the cure loop through outcomes a built document cannot easily give.

#include <cstdint>
#include <string_view>

#include "engine/result_codes.h"
#include "engine/scan_context.h"

namespace zurn {

struct DocumentEngine {
  void (*checkDocument)(ScanContext&) = nullptr;
  void (*decideTemplateClearing)(FileFlags&, std::string_view) = nullptr;
  RemovalResult (*removeWord6Macro)(ScanContext&, int16_t) = nullptr;
  RemovalResult (*removeWord97Macro)(ScanContext&, int16_t) = nullptr;
  RemovalResult (*removeWorkbookMacros)(ScanContext&) = nullptr;

  bool IsBound() const {
    return checkDocument && decideTemplateClearing && removeWord6Macro && removeWord97Macro &&
           removeWorkbookMacros;
  }
};

// The engine's CheckDocument, DecideTemplateClearing and the three removers.
DocumentEngine RealDocumentEngine();

}  // namespace zurn
