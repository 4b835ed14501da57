#include "cli/file_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/test_paths.h"

namespace zurn {
namespace {

using Entries = std::vector<std::string>;
using Next = FileListReader::Next;
using test::TempDir;

constexpr size_t kCap = FileListReader::kMaxEntryBytes;

// Every entry the reader gives for a file holding `text`, "<too long N>" for
// an entry over the cap, until the end of the list.
// With `marks`, an empty entry is "<end N>" (N its entry number).
Entries ReadAllOf(const TempDir& dir, const std::string& text, char separator, bool marks = false) {
  const std::string path = dir / "list";
  std::ofstream(path, std::ios::binary) << text;
  std::atomic<bool> stop{false};
  FileListReader reader(separator, stop, -1);
  if (marks) reader.ReportEmptyEntries();
  std::string error;
  EXPECT_TRUE(reader.Open(path, error)) << error;
  Entries entries;
  std::string entry;
  for (Next next; (next = reader.Read(entry, error)) != Next::End;) {
    if (next == Next::TooLong) {
      entries.push_back("<too long " + std::to_string(reader.EntryNumber()) + ">");
    } else if (next == Next::Entry) {
      entries.push_back(entry);
    } else if (next == Next::Empty) {
      entries.push_back("<end " + std::to_string(reader.EntryNumber()) + ">");
    } else {
      ADD_FAILURE() << "stopped: " << static_cast<int>(next) << " " << error;
      break;
    }
  }
  return entries;
}

TEST(FileListTest, SplitsAtTheSeparatorKeepingEveryOtherByte) {
  // Entries crossing the reader's 64 KiB reads, the longest allowed one, and
  // over-long ones (also the last, without a separator) that are skipped
  // while the reading goes on.
  std::string many;
  Entries manyEntries;
  for (int i = 0; i < 20000; ++i) {
    manyEntries.push_back(std::string(static_cast<size_t>(i % 13 + 1), 'a' + static_cast<char>(i % 26)));
    many += manyEntries.back() + '\n';
  }
  const std::string longest(kCap, 'L');
  const std::string tooLong(kCap + 1, 'X');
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
      {many, '\n', manyEntries},
      {"a\n" + longest + "\n" + tooLong + "\n\nb\n" + tooLong + tooLong, '\n',
       {"a", longest, "<too long 3>", "b", "<too long 6>"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string shown = c.text.substr(0, 40);
    EXPECT_EQ(ReadAllOf(dir, c.text, c.separator), c.entries) << shown;
    if (c.text.size() <= kCap) {
      EXPECT_EQ(SplitFileList(c.text, c.separator), c.entries) << shown;
    }
  }
}

TEST(FileListTest, EmptyEntriesAreReportedWhenAskedFor) {
  // Each empty entry marks the end of a batch: at the start, in a row, after
  // a skipped over-long entry (whose own separator ends it, no mark), and
  // across the reader's 64 KiB reads.
  const std::string tooLong(kCap + 1, 'X');
  std::string many;
  Entries manyEntries;
  for (int i = 0; i < 30000; ++i) {
    many += "ab\n\n";
    manyEntries.push_back("ab");
    manyEntries.push_back("<end " + std::to_string(2 * i + 2) + ">");
  }
  const struct {
    std::string text;
    char separator;
    Entries entries;
  } cases[] = {
      {std::string("a\0\0", 3), '\0', {"a", "<end 2>"}},
      {std::string("\0a\0b\0\0\0", 7), '\0', {"<end 1>", "a", "b", "<end 4>", "<end 5>"}},
      {tooLong + "\n\nc\n", '\n', {"<too long 1>", "<end 2>", "c"}},
      {many, '\n', manyEntries},
  };
  TempDir dir;
  for (const auto& c : cases) EXPECT_EQ(ReadAllOf(dir, c.text, c.separator, /*marks=*/true), c.entries);
  // Without the request, the same lists drop them.
  EXPECT_EQ(ReadAllOf(dir, std::string("\0a\0b\0\0\0", 7), '\0'), (Entries{"a", "b"}));
}

TEST(FileListTest, SaysWhyAListCannotBeRead) {
  TempDir dir;
  std::atomic<bool> stop{false};
  std::string error;
  EXPECT_FALSE(FileListReader('\n', stop, -1).Open(dir / "missing", error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(FileListReader('\n', stop, -1).Open(dir.path(), error));
  EXPECT_EQ(error, "Is a directory");
}

TEST(FileListTest, EntriesComeAsTheProducerWritesThemAndAStopEndsTheWait) {
  int list[2];
  int wake[2];
  ASSERT_EQ(pipe(list), 0);
  ASSERT_EQ(pipe2(wake, O_NONBLOCK), 0);
  std::atomic<bool> stop{false};
  FileListReader reader('\n', stop, wake[0]);
  // The reader takes the list from standard input, as `--files-from -` does.
  const int savedInput = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(list[0], STDIN_FILENO), STDIN_FILENO);
  std::string error;
  ASSERT_TRUE(reader.Open("-", error)) << error;
  ASSERT_EQ(write(list[1], "first\nsec", 9), 9);
  std::string entry;
  ASSERT_EQ(reader.Read(entry, error), Next::Entry);
  EXPECT_EQ(entry, "first");
  // The producer goes quiet in mid-entry; a stop must end the wait. Should it
  // not, the list is closed after a while and the read ends with the list.
  std::atomic<bool> returned{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    EXPECT_EQ(write(wake[1], "!", 1), 1);
    for (int i = 0; i < 1000 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    close(list[1]);
  });
  EXPECT_EQ(reader.Read(entry, error), Next::Interrupted);
  returned = true;
  stopper.join();
  EXPECT_EQ(reader.Read(entry, error), Next::Interrupted) << "a stop is final";
  dup2(savedInput, STDIN_FILENO);
  for (int fd : {savedInput, list[0], wake[0], wake[1]}) close(fd);
}

}  // namespace
}  // namespace zurn
