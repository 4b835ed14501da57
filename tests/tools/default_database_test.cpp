// The database the build ships: it loads, it matches the list in the
// repository, and none of its signatures turns up in a real document.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/memory_file.h"
#include "engine/signatures/virus_database.h"
#include "engine/search/whole_file_scan.h"
#include "tests/support/require_corpus.h"
#include "tests/support/test_paths.h"
#include "tools/signature_list.h"

namespace zurn {
namespace {

namespace fs = std::filesystem;

// Loads the database installed beside the binaries; a non-zero load status records a failure, but
// the table is still returned.
VirusTable LoadShipped() {
  VirusTable table;
  EXPECT_EQ(LoadVirusDatabase(test::BinDir() + "/" + kDatabaseFileName, table), 0);
  return table;
}

TEST(DefaultDatabase, LoadsAndMatchesTheListInTheRepository) {
  VirusTable table = LoadShipped();
  std::ifstream in(test::SourceDir() + "/data/signatures.txt");
  std::vector<tools::SignatureEntry> entries;
  tools::ListError error;
  ASSERT_TRUE(tools::ParseSignatureList(in, kMaxVirusRecords, entries, error)) << error.message;
  ASSERT_GE(entries.size(), 5u);
  // Records must match the repository list one for one, in the same order, by signature and by
  // name.
  ASSERT_EQ(table.count(), entries.size());
  size_t nonRemovable = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(table.records[i].signature, entries[i].signature) << i;
    EXPECT_EQ(table.records[i].Name(), entries[i].name) << i;
    if (table.records[i].IsNonRemovable()) ++nonRemovable;
  }
  // The shipped list must hold at least one non-removable entry.
  EXPECT_GE(nonRemovable, 1u);
}

TEST(DefaultDatabase, NoRealDocumentHoldsADefaultSignature) {
  const VirusTable table = LoadShipped();
  ASSERT_GT(table.count(), 0);
  ZURN_REQUIRE_CORPUS();
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(test::CorpusDir())) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    ASSERT_TRUE(in) << e.path();
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    MemoryFile file(std::move(bytes));
    FileFlags flags;
    ScanContext ctx(file, table, flags);
    // Each corpus file scanned whole must come out Clean; a hit reports the path and the virus
    // name.
    EXPECT_EQ(ScanWholeFile(ctx, false), CheckResult::Clean)
        << e.path() << " holds " << ctx.VirusName();
    ++files;
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace zurn
