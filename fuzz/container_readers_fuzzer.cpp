// Fuzz target for the container readers: the first byte picks the reader,
// the rest is the container. No input may crash a reader, hang it, make it
// hand over more than the budget allows or an inner document without a name.
// With ZURN_FUZZ_READER set to a reader's kind ("rtf", "sylk", ...) every
// input goes to that reader, its first byte skipped all the same, so that one
// reader gets all of a run's time and the inputs keep one form.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "engine/containers/container_reader.h"
#include "engine/io/memory_file.h"
#include "fuzz/broken_rule.h"

namespace {

// The reader ZURN_FUZZ_READER names, or null when it is not set.
const zurn::containers::ContainerReader* ChosenReader() {
  const char* kind = std::getenv("ZURN_FUZZ_READER");
  if (kind == nullptr || *kind == '\0') return nullptr;
  for (const auto& reader : zurn::containers::AllContainerReaders()) {
    if (reader.kind == std::string_view(kind)) return &reader;
  }
  std::fprintf(stderr, "ZURN_FUZZ_READER=%s is no reader; the kinds are:", kind);
  for (const auto& reader : zurn::containers::AllContainerReaders()) {
    std::fprintf(stderr, " %.*s", static_cast<int>(reader.kind.size()), reader.kind.data());
  }
  std::fprintf(stderr, "\n");
  std::exit(2);
}

}  // namespace

// A kind that names no reader ends the run before any input, not as a crash.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ChosenReader();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zurn;
  using namespace zurn::containers;
  if (size == 0) return 0;
  static const ContainerReader* const chosen = ChosenReader();
  const auto readers = AllContainerReaders();
  const ContainerReader& reader = chosen != nullptr ? *chosen : readers[data[0] % readers.size()];
  const std::span<const uint8_t> input(data + 1, size - 1);
  reader.recognise(input.first(std::min(input.size(), kRecogniseBytes)));
  WorthReading(input.first(std::min(input.size(), kRecogniseBytes)));

  // Small limits, so that a bomb shows within the fuzzer's time per input.
  ContainerLimits limits;
  limits.maxPartsPerContainer = 64;
  limits.maxBytesPerPart = 4u << 20;
  limits.maxBytesPerFile = 16u << 20;
  ContainerBudget budget(limits);
  MemoryFile file(std::vector<uint8_t>(input.begin(), input.end()));
  uint32_t parts = 0;
  const ReadOutcome outcome = reader.read(file, budget, [&](InnerDocument&& d) {
    if (++parts > limits.maxPartsPerContainer) fuzz::Broken("more parts than the budget allows");
    if (d.name.empty()) fuzz::Broken("an inner document without a name");
    if (d.bytes.size() > limits.maxBytesPerPart) fuzz::Broken("a part larger than the budget allows");
    // Touch every byte, so that the sanitizers see a part that is not all there.
    uint8_t sum = 0;
    for (uint8_t b : d.bytes) sum = static_cast<uint8_t>(sum + b);
    return sum != 0x5A || d.bytes.size() != 7;
  });
  if (budget.bytesUsed() > limits.maxBytesPerFile) fuzz::Broken("more bytes than the budget allows");
  if (outcome.status == ReadStatus::OverLimit && outcome.reason.empty()) fuzz::Broken("over a limit without a reason");
  if ((outcome.status == ReadStatus::Damaged || outcome.status == ReadStatus::Encrypted) && outcome.reason.empty()) {
    fuzz::Broken("a damaged or encrypted container without a reason");
  }
  return 0;
}
