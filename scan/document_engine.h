#pragma once
// The engine operations the per-file check calls, as one table of function
// pointers held by the session. The programs bind the real engine
// (RealDocumentEngine, set by InitialiseOptions); tests can bind their own to
// drive the cure loop through outcomes a built document cannot easily give.

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/base/result_codes.h"
#include "engine/containers/container_budget.h"
#include "engine/search/scan_context.h"

namespace zurn {

struct DocumentEngine {
  std::function<void(ScanContext&)> checkDocument;
  void (*decideTemplateClearing)(FileFlags&, std::string_view) = nullptr;
  RemovalResult (*removeWord6Macro)(ScanContext&, int16_t) = nullptr;
  RemovalResult (*removeWord97Macro)(ScanContext&, int16_t) = nullptr;
  RemovalResult (*removeWorkbookMacros)(ScanContext&) = nullptr;

  bool IsBound() const {
    return checkDocument && decideTemplateClearing && removeWord6Macro && removeWord97Macro &&
           removeWorkbookMacros;
  }

  // Removes the macro the check found, with the remover of its document's kind.
  RemovalResult RemoveFoundMacro(ScanContext& ctx) const {
    if (ctx.hasVbaOrWorkbook != 0) return removeWorkbookMacros(ctx);
    if (ctx.isWord97 != 0) return removeWord97Macro(ctx, ctx.infectedMacroIndex);
    return removeWord6Macro(ctx, ctx.infectedMacroIndex);
  }
};

// Whether the check also searches every VBA project by its published layout
// after the inspectors (on in every program unless turned off).
enum class ProjectSearch { On, Off };

// The engine's document check, DecideTemplateClearing and the three removers.
// With the project search off, exactly CheckDocument and the classic removers.
// Containers are read within `limits`.
DocumentEngine RealDocumentEngine(ProjectSearch search = ProjectSearch::On,
                                  const containers::ContainerLimits& limits = {});

}  // namespace zurn
