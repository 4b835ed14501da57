#pragma once
// The document check: classify one open file, walk its directory entries in
// file order, hand each macro container to its inspector, and fall back to the
// whole-file pass when a structure cannot be followed.

#include <string_view>

#include "engine/search/scan_context.h"

namespace zurn {

// The outcome is ctx.result (never Damaged, never NotChecked), with virusName,
// infectedMacroIndex, isWord97, hasVbaOrWorkbook, wordDocStart, wordDocInMini,
// fcCmds, lcbCmds, projectModule and the header fields left for the removers.
// The compound tables are released before it returns.
void CheckDocument(ScanContext& ctx);

// CheckDocument, then, when it ends NoMacros, Clean or Damaged, the search of
// every VBA project by its published layout (engine/vba/vba_project_search.h),
// before the whole-file pass. A result the walk decided as Infected stands.
void CheckDocumentWithProjects(ScanContext& ctx);

// Sets flags.clearTemplateFlag from a file name without directory: 0 when the
// three characters after the first '.' are "DOT" in either case, else 1.
void DecideTemplateClearing(FileFlags& flags, std::string_view fileName);

}  // namespace zurn
