#include "cli/file_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_paths.h"

namespace zurn {
namespace {

using Entries = std::vector<std::string>;
using test::TempDir;

TEST(FileListTest, SplitsAtTheSeparatorKeepingEveryOtherByte) {
  const struct {
    std::string text;
    char separator;
    Entries entries;
  } cases[] = {
      {"", '\n', {}},
      {"\n\n\n", '\n', {}},
      {"a\nb", '\n', {"a", "b"}},                          // last entry without a line end
      {"\na\n\nb\n", '\n', {"a", "b"}},                    // empty entries dropped
      {"a b\t\r\nc\xff", '\n', {"a b\t\r", "c\xff"}},      // blanks, CR and non-UTF-8 kept
      {std::string("x\ny\0z\0", 6), '\0', {"x\ny", "z"}},  // a newline inside a NUL entry
      {std::string("x\0y\n", 4), '\n', {std::string("x\0y", 3)}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitFileList(c.text, c.separator), c.entries) << c.text;
}

TEST(FileListTest, ReadsAFileAndSaysWhyOneCannotBeRead) {
  TempDir dir;
  const std::string list = dir / "list";
  std::ofstream(list) << "one\ntwo\n";
  Entries entries;
  std::string error;
  ASSERT_TRUE(ReadFileList(list, '\n', entries, error)) << error;
  EXPECT_EQ(entries, (Entries{"one", "two"}));
  EXPECT_FALSE(ReadFileList(dir / "missing", '\n', entries, error));
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace zurn
