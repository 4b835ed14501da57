// The VBA layout fuzz target over its kept findings, its seeds and their prefixes.

#include <gtest/gtest.h>

#include "fuzz/seed_documents.h"
#include "tests/fuzz/replay_inputs.h"

namespace zurn {
namespace {

TEST(VbaFuzzReplay, KeptFindingsSeedsAndPrefixes) {
  test::ReplayKeptFindingsSeedsAndPrefixes("regressions-vba", fuzz::VbaLayoutSeeds());
}

}  // namespace
}  // namespace zurn
