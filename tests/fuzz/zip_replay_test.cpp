// Runs the zip container fuzz target (built from its own source, without
// libFuzzer) over its kept findings, its seeds and their prefixes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/seed_documents.h"
#include "tests/support/test_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace zurn {
namespace {

namespace fs = std::filesystem;

TEST(ZipFuzzReplay, KeptFindingsSeedsAndPrefixes) {
  std::vector<std::vector<uint8_t>> inputs;
  const fs::path folder = fs::path(test::SourceDir()) / "fuzz" / "regressions-zip";
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
    std::ifstream in(entry.path(), std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const auto& seed : fuzz::ZipSeeds()) inputs.push_back(seed.bytes);
  for (const auto& bytes : inputs) {
    for (size_t cut = 0; cut <= bytes.size(); cut += 1 + bytes.size() / 64) {
      EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), cut), 0);
    }
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
}

}  // namespace
}  // namespace zurn
