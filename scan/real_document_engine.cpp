// Binds the engine's document check and removers. Kept in a file of its own:
// only programs that call it link the whole engine.
#include "engine/containers/container_check.h"
#include "engine/check/document_check.h"
#include "engine/check/removal.h"
#include "engine/word/vba_project_removal.h"
#include "scan/document_engine.h"

namespace zurn {

DocumentEngine RealDocumentEngine(ProjectSearch search, const containers::ContainerLimits& limits) {
  const bool projects = search == ProjectSearch::On;
  DocumentEngine engine;
  // Every file is also looked at as a container (packages, archives, embedded
  // files), its inner documents checked with the same document check.
  const containers::DocumentCheck check = projects ? &CheckDocumentWithProjects : &CheckDocument;
  engine.checkDocument = [check, limits](ScanContext& ctx) { containers::CheckWithContainers(ctx, check, limits); };
  engine.decideTemplateClearing = &DecideTemplateClearing;
  engine.removeWord6Macro = &RemoveWord6Macro;
  // A Word 97 module found by the project search is wiped and the project
  // disabled; a workbook's goes through the Excel 97 remover as it is.
  engine.removeWord97Macro = projects ? &RemoveWord97MacroOrModule : &RemoveWord97Macro;
  engine.removeWorkbookMacros = &RemoveWorkbookMacros;
  return engine;
}

}  // namespace zurn
