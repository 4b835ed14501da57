// Fuzz target over arbitrary bytes taken as an archive or as mail, read as
// the check reads a container: every member handed over, under a budget.
//
// Built twice from this source:
//   ZURN_FUZZ_MAIL=0  the archive reader (libarchive's formats and filters);
//   ZURN_FUZZ_MAIL=1  the mail reader, as one message and as a mailbox.
// No reader may crash, hang or hand over more than the budget allows, and
// every outcome but Done carries its reason. A broken rule aborts, so the
// fuzzer keeps the input.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/containers/archive_reader.h"
#include "engine/containers/mail_reader.h"
#include "engine/io/memory_file.h"
#include "fuzz/broken_rule.h"

#ifndef ZURN_FUZZ_MAIL
#define ZURN_FUZZ_MAIL 0
#endif

namespace zurn::fuzz {
namespace {

using ReadFunction = containers::ReadOutcome (*)(FileIO&, containers::ContainerBudget&,
                                                 const containers::InnerVisitor&);

void ReadAll(const uint8_t* data, size_t size, ReadFunction read) {
  containers::ContainerLimits limits;
  limits.maxBytesPerPart = 4u << 20;
  limits.maxBytesPerFile = 16u << 20;
  limits.maxPartsPerContainer = 1000;
  limits.maxDepth = 8;
  containers::ContainerBudget budget(limits);
  MemoryFile file(std::vector<uint8_t>(data, data + size));
  uint64_t handed = 0;
  const auto outcome = read(file, budget, [&](containers::InnerDocument&& inner) {
    if (inner.bytes.size() > limits.maxBytesPerPart) Broken("a member larger than the part limit");
    handed += inner.bytes.size();
    if (handed > limits.maxBytesPerFile) Broken("more bytes than the file limit");
    const size_t head = std::min(inner.bytes.size(), containers::kRecogniseBytes);
    if (!containers::WorthReading({inner.bytes.data(), head})) Broken("a member handed over that is no document");
    return true;
  });
  if (outcome.status != containers::ReadStatus::Done && outcome.status != containers::ReadStatus::Stopped &&
      outcome.reason.empty()) {
    Broken("an outcome without its reason");
  }
  if (outcome.status == containers::ReadStatus::OverLimit && !budget.exhausted()) Broken("over a limit not hit");
  if (file.bytes().size() != size) Broken("the reader changed the file");
}

}  // namespace
}  // namespace zurn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ZURN_FUZZ_MAIL) {
    zurn::fuzz::ReadAll(data, size, zurn::containers::ReadMail);
    zurn::fuzz::ReadAll(data, size, zurn::containers::ReadMbox);
  } else {
    zurn::fuzz::ReadAll(data, size, zurn::containers::ReadArchive);
  }
  return 0;
}
