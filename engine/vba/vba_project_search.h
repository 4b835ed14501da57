#pragma once
// The signature search over the VBA projects of a document, read by their
// published layout (engine/vba/vba_project_reader.h). Each module is searched
// twice: its stream's bytes as stored, then its decompressed source text.

#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"

namespace zurn {

// Needs the compound tables loaded and miniStreamStart, isWord97,
// wordDocStart and the flags as the directory walk of the document check left
// them. Infected at the first module in which a signature occurs: virusName,
// foundIn and projectModule name it, and the fields and flags the
// per-file check chooses its remover by are set for the document's kind (a
// workbook's module is removed as the Excel 97 remover removes one; a Word 97
// document's through RemoveProjectModule; any other kind, or a module whose
// chain does not cover it, is not removable). Clean when some module was
// searched, NoMacros when none was found, NotChecked when the document's work
// budget (ProjectWorkBudget) ran out before every module was searched.
CheckResult SearchVbaProjects(ScanContext& ctx);

}  // namespace zurn
