#pragma once
// Replays a fuzz target (built from its own source, without libFuzzer) over
// its kept findings, its seeds and prefixes of each: a cut input is the
// commonest damage.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace zurn::test {

// `regressions` is the folder of kept findings below fuzz/; `seeds` any list
// of seeds with a `bytes` member.
template <class Seeds>
void ReplayKeptFindingsSeedsAndPrefixes(const std::string& regressions, const Seeds& seeds) {
  namespace fs = std::filesystem;
  std::vector<std::vector<uint8_t>> inputs;
  const fs::path folder = fs::path(SourceDir()) / "fuzz" / regressions;
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
    inputs.push_back(ReadBytes(entry.path()));
  }
  for (const auto& seed : seeds) inputs.push_back(seed.bytes);
  for (const auto& bytes : inputs) {
    for (size_t cut = 0; cut <= bytes.size(); cut += 1 + bytes.size() / 64) {
      EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), cut), 0);
    }
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
}

}  // namespace zurn::test
