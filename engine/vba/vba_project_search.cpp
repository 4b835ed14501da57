#include "engine/vba/vba_project_search.h"

#include <algorithm>

#include "engine/search/signature_search.h"
#include "engine/vba/vba_project_reader.h"

namespace zurn {
namespace {

// Records the infected module and sets what the per-file check chooses the
// remover by.
void RecordInfection(ScanContext& ctx, VbaProjectReader& reader, FoundIn where, const VbaModuleView& m) {
  ctx.foundIn = where;
  ctx.projectModule = ModuleStream{m.start, m.size};
  if (reader.HasStream("Workbook")) {
    // As the Office 97 project inspector leaves it: the Excel 97 remover
    // wipes this module and blanks the workbook's ObProj record.
    ctx.hasVbaOrWorkbook = 1;
    ctx.flags->vbaCurFlag = 1;
  } else if (ctx.isWord97 == 0 || ctx.wordDocStart == -1 || ctx.hasVbaOrWorkbook != 0) {
    // No remover of this kind knows how to disable the project.
    ctx.flags->removalStatus = kNotRemovable;
  }
  // The removal wipes the whole stream: a chain that does not cover it (or
  // runs out of the file) is never written at all.
  if (!reader.ChainCovers(m.start, m.size)) ctx.flags->removalStatus = kNotRemovable;
}

}  // namespace

CheckResult SearchVbaProjects(ScanContext& ctx) {
  VbaProjectReader reader(ctx);
  bool infected = false;
  const size_t searched = reader.ForEachModule([&](VbaModuleView& m) {
    // A module of zeros is what a removal leaves: no code is left in it, and
    // a signature that begins with zeros must not find it again.
    if (std::all_of(m.stored.begin(), m.stored.end(), [](uint8_t b) { return b == 0; })) return true;
    FoundIn where = FoundIn::Nothing;
    // Stored bytes an earlier visit searched (with another MODULEOFFSET) hold nothing new.
    if (!m.storedSeenBefore && SearchSignaturesIn(ctx, m.stored) == CheckResult::Infected) {
      where = FoundIn::VbaStored;
    } else if (SearchSignaturesIn(ctx, m.Source()) == CheckResult::Infected) {
      where = FoundIn::VbaSource;
    } else {
      return true;
    }
    RecordInfection(ctx, reader, where, m);
    infected = true;
    return false;
  });
  if (infected) return CheckResult::Infected;
  if (reader.Exhausted()) return CheckResult::NotChecked;
  return searched != 0 ? CheckResult::Clean : CheckResult::NoMacros;
}

}  // namespace zurn
