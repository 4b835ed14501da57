// Fuzz target for zip files through the container check: arbitrary bytes as
// a top-level file, checked under small limits, and, where the check names a
// removable part, that part written back (zeroed) into the zip. Neither may
// crash, hang or leak, and a
// rewritten zip must open again with the same members.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/containers/container_check.h"
#include "engine/containers/zip_rewrite.h"
#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"
#include "fuzz/fuzz_virus_table.h"
#include "fuzz/broken_rule.h"

using zurn::fuzz::Broken;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zurn;
  containers::ContainerLimits limits;
  limits.maxDepth = 4;
  limits.maxPartsPerContainer = 200;
  limits.maxBytesPerPart = 4u << 20;
  limits.maxBytesPerFile = 16u << 20;
  MemoryFile file(std::vector<uint8_t>(data, data + size));
  FileFlags flags;
  ScanContext ctx(file, fuzz::FuzzVirusTable(), flags);
  containers::CheckWithContainers(ctx, &CheckDocumentWithProjects, limits);
  if (ctx.result == CheckResult::Infected && ctx.VirusName()[0] == '\0') Broken("a virus without a name");
  if (ctx.result != CheckResult::Infected && !ctx.inner.empty()) Broken("a place inside without a virus");
  if (ctx.result == CheckResult::Infected && !ctx.inner.empty() && flags.removalStatus != kNotRemovable) {
    containers::ContainerBudget budget(limits);
    std::vector<uint8_t> member;
    std::string error;
    if (!containers::ReadZipMember(file, ctx.inner, budget, member, error)) return 0;
    std::fill(member.begin(), member.end(), 0);
    std::vector<uint8_t> rewritten;
    if (!containers::ReplaceZipMember(file, ctx.inner, member, rewritten, error)) return 0;
    MemoryFile again(std::move(rewritten));
    containers::ContainerBudget second(limits);
    std::vector<uint8_t> back;
    if (!containers::ReadZipMember(again, ctx.inner, second, back, error)) Broken("the rewritten member can not be read");
    if (back != member) Broken("the rewritten member differs from what was written");
  }
  return 0;
}
