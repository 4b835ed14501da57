/*
 * Checks that a VirusTable's prepared matcher is dropped once records change after Prepare, that a
 * search still finds a record added afterwards, and that copies of a prepared table share its
 * matcher.
 */
#include "engine/signatures/virus_table.h"

#include <gtest/gtest.h>

#include "engine/io/memory_file.h"
#include "engine/search/signature_search.h"
#include "tests/support/test_records.h"

namespace zurn {
namespace {

using test::MakeRecord;
using test::SeededSignature;

TEST(VirusTable, SearchFollowsRecordsAddedAfterPrepare) {
  VirusTable table;
  table.records = {MakeRecord(SeededSignature(1), "Old")};
  table.Prepare();
  ASSERT_NE(table.Matcher(), nullptr);

  table.records.push_back(MakeRecord(SeededSignature(2), "Added"));
  EXPECT_EQ(table.Matcher(), nullptr) << "an index for other records is not used";

  MemoryFile file;
  FileFlags flags;
  ScanContext ctx(file, table, flags);
  const auto sig = SeededSignature(2);
  // Offset 7 puts the whole signature inside the 100 bytes the search is given.
  std::copy(sig.begin(), sig.end(), ctx.scanBuffer.begin() + 7);
  ASSERT_EQ(SearchSignatures(ctx, 100), CheckResult::Infected);
  EXPECT_STREQ(ctx.VirusName(), "Added");

  // Copies share the prepared index and search alike.
  table.Prepare();
  const VirusTable copy = table;
  EXPECT_EQ(copy.Matcher(), table.Matcher());
}

}  // namespace
}  // namespace zurn
