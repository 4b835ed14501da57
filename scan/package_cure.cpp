/*
 * Reads the named member out of the package, checks it again as a document of its own in memory,
 * picks a remover by where the virus was found, and replaces the member in the package only when
 * that remover succeeded.
 */
#include "scan/package_cure.h"

#include "engine/containers/zip_rewrite.h"
#include "engine/signatures/virus_table.h"
#include "engine/word/vba_project_removal.h"

namespace zurn {
namespace {

bool Removed(RemovalResult r) { return r == RemovalResult::MacroRemoved || r == RemovalResult::MacrosDisabled; }

}  // namespace

RemovalResult CurePackageMember(const DocumentEngine& engine, const VirusTable& table, uint8_t overwriteMacroText,
                                MemoryFile& package, const std::string& member) {
  containers::ContainerBudget budget;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!containers::ReadZipMember(package, member, budget, bytes, error)) return RemovalResult::RemovalFailed;
  MemoryFile document(std::move(bytes));
  FileFlags flags;
  flags.overwriteMacroTextNow = overwriteMacroText;
  flags.removalStatus = kRemovalNone;
  ScanContext ctx(document, table, flags);
  ctx.result = CheckResult::NotChecked;
  engine.checkDocument(ctx);
  // Gives up unless the member itself is infected: a virus found deeper inside it (ctx.inner not
  // empty) is not cured from here.
  if (ctx.result != CheckResult::Infected || !ctx.inner.empty()) return RemovalResult::RemovalFailed;

  if (IsNonRemovableName(ctx.VirusName())) return RemovalResult::NotRemovable;  // reported, never removed
  RemovalResult r;
  if ((ctx.foundIn == FoundIn::VbaStored || ctx.foundIn == FoundIn::VbaSource) && ctx.projectModule.Named()) {
    // A project without a document stream beside it (a package's
    // vbaProject.bin): no remover of a kind disables it, the module is zeroed.
    r = WipeProjectModule(ctx);
  } else if (flags.removalStatus == kNotRemovable) {
    r = RemovalResult::NotRemovable;
  } else {
    r = engine.RemoveFoundMacro(ctx);
  }
  // Only MacroRemoved or MacrosDisabled lead to a rewrite; any other result leaves the package
  // bytes untouched.
  if (!Removed(r)) return r;
  std::vector<uint8_t> rewritten;
  package.Seek(0);
  // On a failed rewrite the package keeps its old bytes, since they are replaced only after this
  // succeeds.
  if (!containers::ReplaceZipMember(package, member, document.bytes(), rewritten, error)) {
    return RemovalResult::RemovalFailed;
  }
  package.bytes() = std::move(rewritten);
  package.Seek(0);
  return r;
}

}  // namespace zurn
