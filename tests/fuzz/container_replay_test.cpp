// The container readers' fuzz target over its kept findings, its seeds and their prefixes.

#include <gtest/gtest.h>

#include "fuzz/seed_documents.h"
#include "tests/fuzz/replay_inputs.h"

namespace zurn {
namespace {

TEST(ContainerFuzzReplay, KeptFindingsSeedsAndPrefixes) {
  const auto seeds = fuzz::ContainerReaderSeeds();
  ASSERT_GE(seeds.size(), 7u);
  test::ReplayKeptFindingsSeedsAndPrefixes("regressions-containers", seeds);
}

}  // namespace
}  // namespace zurn
