#pragma once
// The directory walk of the document check, with the Word and Office 97
// inspectors passed in. CheckDocument (engine/check/document_check.h) runs it with
// the real inspectors; tests run it with recording ones.

#include <functional>

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

struct MacroInspectors {
  std::function<CheckResult(ScanContext&)> word6;       // a Word 6/95 "WordDocument"
  std::function<CheckResult(ScanContext&)> word97;      // a Word 97 "WordDocument"
  std::function<CheckResult(ScanContext&)> vbaProject;  // "_VBA_PROJECT_CUR", encrypted Word 97
};

// A search run after the walk when it ended NoMacros, Clean or Damaged, with
// the tables still loaded and before the whole-file pass. Its Infected counts,
// and its Clean turns a walk's NoMacros into Clean;
// NotChecked (it could not finish) sends the file to the whole-file pass, and
// when that finds nothing the check ends NotChecked, never Clean. Empty: the
// walk's result stands.
using AfterWalkSearch = std::function<CheckResult(ScanContext&)>;

// The inspection's result; its module, when it names one, becomes the
// module a removal acts on (ctx.projectModule).
CheckResult TakeModuleFinding(ScanContext& ctx, const ModuleFinding& inspection);

// The whole check as CheckDocument describes it; the "Book" and Excel 5.0/95
// project inspectors are always the real ones.
void CheckDocumentWith(ScanContext& ctx, const MacroInspectors& inspectors,
                       const AfterWalkSearch& afterWalk = {});

}  // namespace zurn
