/*
 * BuildVirusNameList sorts names in place by unsigned byte value, removes duplicates, and drops
 * blank-led names while they lead the sorted list. It returns how many leading entries to keep.
 * VirusNameList gives the same list for a table without changing its records. IsListedNonRemovable
 * looks for '!' as the seventh or ninth character.
 */
#include "scan/virus_name_list.h"

#include <gtest/gtest.h>

#include "tests/support/test_records.h"

namespace zurn {
namespace {

using Names = std::vector<std::string>;

// Entries past the returned count are cut off, whatever BuildVirusNameList left there.
Names Listed(Names names) {
  const int16_t n = BuildVirusNameList(names);
  names.resize(static_cast<size_t>(n));
  return names;
}

TEST(BuildVirusNameList, SortsByBytesDropsDuplicatesAndBlankLedNames) {
  struct Case {
    Names in;
    Names out;
  } cases[] = {
      {{}, {}},
      {{"Test.A"}, {"Test.A"}},
      {{" Test"}, {}},
      {{"B", "A", "B"}, {"A", "B"}},
      {{"X", "X", "X", "X"}, {"X"}},
      {{"abc", "Abc", " Test", "Zed"}, {"Abc", "Zed", "abc"}},
      {{" a", " b", " a"}, {}},
      // A name below the blank sorts first, so the blank-led names after it stay.
      {{" Test", "\x01Low", "Mid"}, {"\x01Low", " Test", "Mid"}},
      {{"Test.Word6.B", "Test.Word6.A", "Test.Word6.B", "Test.Excel.A", "Test.Word6.A"},
       {"Test.Excel.A", "Test.Word6.A", "Test.Word6.B"}},
      // Unsigned bytes: a character above 127 sorts after the letters.
      {{"\xC4rger", "Zed"}, {"Zed", "\xC4rger"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Listed(c.in), c.out);
}

TEST(VirusNameList, LeavesTheTableAsItWas) {
  VirusTable table;
  table.records = {test::MakeRecord(test::SeededSignature(1), "Test.Word6.B"),
                   test::MakeRecord(test::SeededSignature(2), "Test.Word6.A"),
                   test::MakeRecord(test::SeededSignature(3), "Test.Word6.B")};
  // A copy kept so that each record's name and signature can be compared after the call.
  const VirusTable before = table;
  EXPECT_EQ(VirusNameList(table), (Names{"Test.Word6.A", "Test.Word6.B"}));
  ASSERT_EQ(table.records.size(), before.records.size());
  for (size_t i = 0; i < table.records.size(); ++i) {
    EXPECT_EQ(table.records[i].Name(), before.records[i].Name());
    EXPECT_EQ(table.records[i].signature, before.records[i].signature);
  }
}

// '!' counts at index 6 or 8; "Test.Wo!x" has it at index 7, and "Test!" is too short for either.
TEST(IsListedNonRemovable, SeventhOrNinthCharacter) {
  EXPECT_TRUE(IsListedNonRemovable("Test.W!xx"));
  EXPECT_TRUE(IsListedNonRemovable("Test.Wor!"));
  EXPECT_FALSE(IsListedNonRemovable("Test.Wo!x"));
  EXPECT_FALSE(IsListedNonRemovable("Test!"));
}

}  // namespace
}  // namespace zurn
