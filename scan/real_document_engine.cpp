// Binds the engine's document check and removers. Kept in a file of its own:
// only programs that call it link the whole engine.
#include "engine/document_check.h"
#include "engine/removal.h"
#include "scan/document_engine.h"

namespace zurn {

DocumentEngine RealDocumentEngine() {
  DocumentEngine engine;
  engine.checkDocument = &CheckDocument;
  engine.decideTemplateClearing = &DecideTemplateClearing;
  engine.removeWord6Macro = &RemoveWord6Macro;
  engine.removeWord97Macro = &RemoveWord97Macro;
  engine.removeWorkbookMacros = &RemoveWorkbookMacros;
  return engine;
}

}  // namespace zurn
