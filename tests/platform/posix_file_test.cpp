/*
 * Tests position-based reads on a POSIX file, both directly and through a CachedFile wrapped
 * around it. They check that such reads leave the file position where it was, return short counts
 * near the end, and see writes made through the cache at once. They also check that only a file
 * read by position reports ReadsAtAnyTime.
 */
#include "platform/posix_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/io/cached_file.h"
#include "engine/io/memory_file.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  // Byte i is i*13+5 modulo 256, so i=1 gives 18; because 13 is odd, any 256 bytes in a row are
  // all different, and a slice read from the wrong offset shows up.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
  return bytes;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t offset, size_t count) {
  // Copies count bytes from offset; offset+count must not go past the vector's end.
  return {bytes.begin() + static_cast<ptrdiff_t>(offset), bytes.begin() + static_cast<ptrdiff_t>(offset + count)};
}

TEST(PosixFile, ReadAtReadsByPositionAndLeavesThePositionAlone) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = Pattern(10000);
  test::WriteBytes(dir / "f", bytes);
  PosixFile file = PosixFile::Open(dir / "f", true);
  ASSERT_TRUE(file.IsOpen());
  CachedFile cached(&file);
  // The same checks run on the raw file and on the cache in front of it.
  for (FileIO* io : {static_cast<FileIO*>(&file), static_cast<FileIO*>(&cached)}) {
    SCOPED_TRACE(io == &file ? "file" : "cached");
    EXPECT_TRUE(io->ReadsAtAnyTime());
    ASSERT_TRUE(io->Seek(100));
    std::vector<uint8_t> out(300);
    EXPECT_EQ(io->ReadAt(9000, out.data(), 300), 300);
    EXPECT_EQ(out, Slice(bytes, 9000, 300));
    // Only 10000-9900 = 100 bytes remain, so 100 is returned.
    EXPECT_EQ(io->ReadAt(9900, out.data(), 300), 100);  // short at the end
    EXPECT_EQ(Slice(out, 0, 100), Slice(bytes, 9900, 100));
    // A read wholly past the end returns 0, not -1.
    EXPECT_EQ(io->ReadAt(20000, out.data(), 300), 0);
    // None of the ReadAt calls moved the position set by Seek(100).
    EXPECT_EQ(io->Tell(), 100u);
    EXPECT_EQ(io->Read(out.data(), 300), 300);
    EXPECT_EQ(out, Slice(bytes, 100, 300));
  }

  // A write through the cache is in the file at once, so reads by position see it.
  std::vector<uint8_t> out(4);
  cached.Seek(0);
  cached.Read(out.data(), 4);  // the head is now cached
  const uint8_t written[4] = {1, 2, 3, 4};
  cached.Seek(2);
  cached.Write(written, 4);
  // The position read sees bytes 2..5 as written, so the cache did not hold back the write or
  // serve stale head bytes.
  EXPECT_EQ(cached.ReadAt(2, out.data(), 4), 4);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4}));

  file.Close();
  // A closed file fails a positional read with -1.
  EXPECT_EQ(file.ReadAt(0, out.data(), 4), -1);
}

TEST(FileReadAt, OnlyFilesReadByPositionMayBeReadFromOtherThreads) {
  MemoryFile memory(Pattern(100));
  CachedFile cached(&memory);
  EXPECT_FALSE(memory.ReadsAtAnyTime());
  // A cache over a memory file reports false, like the file it wraps.
  EXPECT_FALSE(cached.ReadsAtAnyTime());
  // The general ReadAt, by Seek and Read, still leaves the position alone.
  memory.Seek(7);
  std::vector<uint8_t> out(10);
  EXPECT_EQ(memory.ReadAt(50, out.data(), 10), 10);
  EXPECT_EQ(out, Slice(Pattern(100), 50, 10));
  // The general ReadAt puts the position back to 7 afterwards.
  EXPECT_EQ(memory.Tell(), 7u);
}

}  // namespace
}  // namespace zurn
