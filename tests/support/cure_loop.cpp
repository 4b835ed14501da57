/*
 * Runs check-then-remove passes on one context and records each remover's result. The loop stops
 * when the document tests clean, when it is marked not removable, or when the pass limit is
 * reached. The check's fields (hasVbaOrWorkbook, isWord97, infectedMacroIndex) pick the remover,
 * and the file is rewound before the next check.
 */
#include "tests/support/cure_loop.h"

#include "engine/check/document_check.h"
#include "engine/check/removal.h"
#include "engine/word/vba_project_removal.h"

namespace zurn::test {

CureRun RunCureLoop(ScanContext& ctx, int maxPasses, bool projectSearch) {
  FileFlags& flags = *ctx.flags;
  flags.removalStatus = kRemovalNone;
  flags.vbaCurFlag = 0;
  flags.overwriteMacroTextNow = 1;

  CureRun run;
  bool firstPass = true;
  for (int pass = 1;; ++pass) {
    // Reset on every pass so that the answer read below comes from this pass's check.
    ctx.result = CheckResult::NotChecked;
    if (projectSearch) {
      CheckDocumentWithProjects(ctx);
    } else {
      CheckDocument(ctx);
    }
    if (ctx.result == CheckResult::Infected) {
      // An infected, encrypted Word document cannot be cured.
      if (flags.vbaCurFlag && !ctx.hasVbaOrWorkbook) flags.removalStatus = kNotRemovable;
      if (flags.removalStatus == kNotRemovable) break;
      RemovalResult r;
      if (ctx.hasVbaOrWorkbook) {
        r = RemoveWorkbookMacros(ctx);
      } else if (ctx.isWord97) {
        r = projectSearch ? RemoveWord97MacroOrModule(ctx, ctx.infectedMacroIndex)
                          : RemoveWord97Macro(ctx, ctx.infectedMacroIndex);
      } else {
        r = RemoveWord6Macro(ctx, ctx.infectedMacroIndex);
      }
      run.removals.push_back(r);
      // The status takes the first removal's result, and afterwards it follows later results only
      // while it is still kMacroRemoved; once any other status is set, it stays.
      if (flags.removalStatus == kMacroRemoved || firstPass) flags.removalStatus = ToStatus(r);
      ctx.file->Seek(0);
    }
    firstPass = false;
    if (ctx.result != CheckResult::Infected || flags.removalStatus == kNotRemovable) break;
    // With maxPasses 1 and an infected file, one removal runs and the loop stops without checking
    // again, so finalResult stays Infected.
    if (pass >= maxPasses) {
      run.hitPassLimit = true;
      break;
    }
  }
  run.finalResult = ctx.result;
  run.removalStatus = flags.removalStatus;
  return run;
}

}  // namespace zurn::test
