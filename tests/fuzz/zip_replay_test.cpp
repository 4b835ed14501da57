// The zip container fuzz target over its kept findings, its seeds and their prefixes.

#include <gtest/gtest.h>

#include "fuzz/seed_documents.h"
#include "tests/fuzz/replay_inputs.h"

namespace zurn {
namespace {

TEST(ZipFuzzReplay, KeptFindingsSeedsAndPrefixes) {
  test::ReplayKeptFindingsSeedsAndPrefixes("regressions-zip", fuzz::ZipSeeds());
}

}  // namespace
}  // namespace zurn
