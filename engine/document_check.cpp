/*
 * Checks a document by passing CheckDocumentWith one shared set of three inspectors:
 * InspectWord6Macros, InspectWord97Macros and InspectVbaProject, each with its result cast to
 * CheckResult.
 */
#include "engine/document_check.h"

#include "engine/document_dispatch.h"
#include "engine/vba_macro_check.h"
#include "engine/word6_macro_check.h"
#include "engine/word97_macro_check.h"

namespace zurn {

void CheckDocument(ScanContext& ctx) {
  // Built once, on the first call, and shared by every later call; the lambdas capture nothing, so
  // the set holds no state from any one scan.
  static const MacroInspectors kInspectors{
      [](ScanContext& c) { return static_cast<CheckResult>(InspectWord6Macros(c)); },
      [](ScanContext& c) { return static_cast<CheckResult>(InspectWord97Macros(c)); },
      [](ScanContext& c) { return static_cast<CheckResult>(InspectVbaProject(c)); },
  };
  CheckDocumentWith(ctx, kInspectors);
}

}  // namespace zurn
