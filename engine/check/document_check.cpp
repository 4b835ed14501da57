/*
 * Runs the shared document check with the real Word 6/95, Word 97 and VBA project inspectors,
 * either alone or followed by the VBA project search; each entry point builds its inspector set
 * once, on its first call.
 */
#include "engine/check/document_check.h"

#include "engine/check/document_dispatch.h"
#include "engine/vba/vba_macro_check.h"
#include "engine/vba/vba_project_search.h"
#include "engine/word/word6_macro_check.h"
#include "engine/word/word97_macro_check.h"

namespace zurn {
namespace {

MacroInspectors PartsInspectors() {
  // The project inspector passes its finding through TakeModuleFinding, so a named module becomes
  // ctx.projectModule for the removers.
  return MacroInspectors{
      [](ScanContext& c) { return static_cast<CheckResult>(InspectWord6Macros(c)); },
      [](ScanContext& c) { return static_cast<CheckResult>(InspectWord97Macros(c)); },
      [](ScanContext& c) { return TakeModuleFinding(c, InspectVbaProject(c)); },
  };
}

}  // namespace

void CheckDocument(ScanContext& ctx) {
  static const MacroInspectors kInspectors = PartsInspectors();
  CheckDocumentWith(ctx, kInspectors);
}

void CheckDocumentWithProjects(ScanContext& ctx) {
  static const MacroInspectors kInspectors = PartsInspectors();
  static const AfterWalkSearch kProjects = &SearchVbaProjects;
  CheckDocumentWith(ctx, kInspectors, kProjects);
}

}  // namespace zurn
