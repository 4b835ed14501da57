// Runs the fuzz target (built from the fuzzer's own source, without libFuzzer)
// over the kept findings and the seed documents. The target aborts on any
// broken rule, and the sanitizer build catches what it does out of bounds.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"
#include "fuzz/fuzz_virus_table.h"
#include "fuzz/seed_documents.h"
#include "tests/support/test_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace zurn {
namespace {

namespace fs = std::filesystem;

TEST(FuzzReplay, KeptFindings) {
  const fs::path folder = fs::path(test::SourceDir()) / "fuzz" / "regressions";
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  int replayed = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::vector<uint8_t> bytes = test::ReadBytes(entry.path());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    ++replayed;
  }
  std::printf("%d kept findings replayed\n", replayed);
}

TEST(FuzzReplay, SeedDocumentsAndTheirPrefixes) {
  for (const auto& seed : fuzz::SeedDocuments()) {
    SCOPED_TRACE(seed.name);
    EXPECT_EQ(LLVMFuzzerTestOneInput(seed.bytes.data(), seed.bytes.size()), 0);
    // A cut file is the commonest damage: the header, the tables or the
    // directory end early.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{511}, size_t{512}, seed.bytes.size() / 2,
                       seed.bytes.size() - 1}) {
      if (cut > seed.bytes.size()) continue;
      EXPECT_EQ(LLVMFuzzerTestOneInput(seed.bytes.data(), cut), 0) << "cut at " << cut;
    }
  }
}

// The seeds must start the fuzzer on the infected paths: each infected seed
// carries a signature of the fuzz table where its inspector finds it.
TEST(FuzzReplay, SeedsReachTheirVerdicts) {
  for (const auto& seed : fuzz::SeedDocuments()) {
    SCOPED_TRACE(seed.name);
    MemoryFile file(seed.bytes);
    FileFlags flags;
    ScanContext ctx(file, fuzz::FuzzVirusTable(), flags);
    CheckDocumentWithProjects(ctx);
    EXPECT_EQ(static_cast<int>(ctx.result), static_cast<int>(seed.expected));
    if (seed.name.find("-non-removable") != std::string::npos) {
      EXPECT_EQ(flags.removalStatus, kNotRemovable);
    }
  }
}

}  // namespace
}  // namespace zurn
