/*
 * Cures a Word 97 document whose VBA project holds the detection: the module stream is checked and
 * wiped through its compound-file chain, then FinishRemoval disables the project. Other detections
 * go to the Word 97 macro remover.
 */
#include "engine/word/vba_project_removal.h"

#include "engine/cfb/compound_file.h"
#include "engine/cfb/compound_tables_guard.h"
#include "engine/word/final_removal.h"
#include "engine/word/word97_removal.h"
#include "engine/cfb/stream_io.h"

namespace zurn {

RemovalResult WipeProjectModule(ScanContext& ctx) {
  CompoundTablesGuard tables(ctx);
  if (LoadCompoundTables(ctx) != 0) return RemovalResult::NotRemovable;
  // Plan, then write: the whole chain is known good before the first zero.
  if (!StreamCovers(ctx, ctx.projectModule.start, ctx.projectModule.size) ||
      WipeStream(ctx, ctx.projectModule.start, ctx.projectModule.size) != 0) {
    return RemovalResult::NotRemovable;
  }
  return RemovalResult::MacroRemoved;
}

RemovalResult RemoveProjectModule(ScanContext& ctx) {
  if (WipeProjectModule(ctx) != RemovalResult::MacroRemoved) return RemovalResult::NotRemovable;
  // Only MacrosDisabled from FinishRemoval counts as success; any other code it returns becomes
  // RemovalFailed.
  return FinishRemoval(ctx, false) == RemovalResult::MacrosDisabled ? RemovalResult::MacrosDisabled
                                                                     : RemovalResult::RemovalFailed;
}

RemovalResult RemoveWord97MacroOrModule(ScanContext& ctx, int16_t index) {
  if (ctx.foundIn == FoundIn::VbaStored || ctx.foundIn == FoundIn::VbaSource) {
    return RemoveProjectModule(ctx);
  }
  return RemoveWord97Macro(ctx, index);
}

}  // namespace zurn
