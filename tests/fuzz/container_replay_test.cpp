// The container readers' fuzz target over its kept findings, its seeds and their prefixes.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/containers/container_reader.h"
#include "fuzz/seed_documents.h"
#include "tests/fuzz/replay_inputs.h"

namespace zurn {
namespace {

TEST(ContainerFuzzReplay, KeptFindingsSeedsAndPrefixes) {
  const auto seeds = fuzz::ContainerReaderSeeds();
  ASSERT_GE(seeds.size(), 7u);
  test::ReplayKeptFindingsSeedsAndPrefixes("regressions-containers", seeds);
}

// A finding of a run given to one reader (ZURN_FUZZ_READER) starts with any
// byte: each finding, and each seed, is replayed behind the byte of every
// reader, so that every reader also meets every other kind's input.
TEST(ContainerFuzzReplay, KeptFindingsAndSeedsThroughEveryReader) {
  namespace fs = std::filesystem;
  std::vector<std::vector<uint8_t>> inputs;
  for (const auto& entry : fs::directory_iterator(fs::path(test::SourceDir()) / "fuzz" / "regressions-containers")) {
    if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
    inputs.push_back(test::ReadBytes(entry.path()));
  }
  for (const auto& seed : fuzz::ContainerReaderSeeds()) inputs.push_back(seed.bytes);
  const size_t readers = containers::AllContainerReaders().size();
  for (std::vector<uint8_t>& bytes : inputs) {
    if (bytes.empty()) continue;
    for (size_t k = 0; k < readers; ++k) {
      bytes[0] = static_cast<uint8_t>(k);
      EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << k;
    }
  }
}

}  // namespace
}  // namespace zurn
