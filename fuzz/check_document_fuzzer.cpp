// Fuzz target over arbitrary bytes taken as a document held in memory.
//
// Built twice from this source:
//   ZURN_FUZZ_REMOVE=0  the document check alone;
//   ZURN_FUZZ_REMOVE=1  check, remove with the remover the per-file check
//                       would choose, check again.
// Neither may crash, hang or touch bytes outside the file; a remover may
// rewrite bytes but never change the file's length. A broken rule aborts, so
// the fuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/io/cached_file.h"
#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"
#include "engine/check/removal.h"
#include "engine/base/result_codes.h"
#include "engine/search/scan_context.h"
#include "engine/word/vba_project_removal.h"
#include "fuzz/fuzz_virus_table.h"
#include "fuzz/broken_rule.h"

#ifndef ZURN_FUZZ_REMOVE
#define ZURN_FUZZ_REMOVE 0
#endif

namespace zurn::fuzz {
namespace {

// The check's own promises: a verdict always, tables always released.
void RunCheck(ScanContext& ctx) {
  ctx.result = CheckResult::NotChecked;
  // As every program checks: the VBA project search on.
  CheckDocumentWithProjects(ctx);
  if (ctx.result == CheckResult::NotChecked || ctx.result == CheckResult::Damaged) {
    Broken("the check ended without a verdict");
  }
  if (!ctx.fatSectorList.empty() || !ctx.miniFat.empty()) Broken("the check kept its tables");
}

void CheckOnly(const uint8_t* data, size_t size) {
  MemoryFile file(std::vector<uint8_t>(data, data + size));
  CachedFile cached(&file);  // read as the per-file check reads a file
  FileFlags flags;
  ScanContext ctx(cached, FuzzVirusTable(), flags);
  RunCheck(ctx);
  if (file.bytes().size() != size) Broken("the check changed the file's length");
}

// The per-file check's choices, on a copy in memory. The options it takes
// from the settings and the file name come from the last input byte, so the
// fuzzer reaches both sides of each.
void CheckRemoveCheck(const uint8_t* data, size_t size) {
  const uint8_t options = size > 0 ? data[size - 1] : 0;
  MemoryFile file(std::vector<uint8_t>(data, data + size));
  FileFlags flags;
  flags.vbaCurFlag = 0;
  flags.overwriteMacroTextNow = options & 1;
  flags.removalStatus = kRemovalNone;
  DecideTemplateClearing(flags, (options & 2) != 0 ? "FUZZ.DOT" : "FUZZ.DOC");
  CachedFile cached(&file);
  ScanContext ctx(cached, FuzzVirusTable(), flags);

  RunCheck(ctx);
  if (ctx.result != CheckResult::Infected) return;
  if (flags.vbaCurFlag != 0 && ctx.hasVbaOrWorkbook == 0) return;  // not removable
  if (flags.removalStatus == kNotRemovable) return;

  RemovalResult removal;
  if (ctx.hasVbaOrWorkbook != 0) {
    removal = RemoveWorkbookMacros(ctx);
  } else if (ctx.isWord97 != 0) {
    removal = RemoveWord97MacroOrModule(ctx, ctx.infectedMacroIndex);
  } else {
    removal = RemoveWord6Macro(ctx, ctx.infectedMacroIndex);
  }
  (void)removal;  // any result is allowed; what it did to the file is checked
  if (file.bytes().size() != size) Broken("a remover changed the file's length");
  if (!ctx.fatSectorList.empty() || !ctx.miniFat.empty()) Broken("a remover kept its tables");

  file.Seek(0);
  RunCheck(ctx);
  if (file.bytes().size() != size) Broken("the second check changed the file's length");
}

}  // namespace
}  // namespace zurn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ZURN_FUZZ_REMOVE) {
    zurn::fuzz::CheckRemoveCheck(data, size);
  } else {
    zurn::fuzz::CheckOnly(data, size);
  }
  return 0;
}
