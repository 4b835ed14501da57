/*
 * Checks MemoryFile's bounds: reads past the end come back short, and writes are clipped to the
 * current length, so the file never grows.
 */
#include "engine/io/memory_file.h"

#include <gtest/gtest.h>

namespace zurn {
namespace {

TEST(MemoryFile, ReadsShortAtTheEndAndNeverGrowsOnWrite) {
  MemoryFile f({1, 2, 3, 4});
  uint8_t buf[8] = {};
  ASSERT_TRUE(f.Seek(2));
  EXPECT_EQ(f.Read(buf, 8), 2);
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(buf[1], 4);

  const uint8_t data[4] = {9, 9, 9, 9};
  ASSERT_TRUE(f.Seek(3));
  EXPECT_EQ(f.Write(data, 4), 1);  // only the byte inside the file
  EXPECT_EQ(f.bytes(), (std::vector<uint8_t>{1, 2, 3, 9}));
  // Seeking beyond the end is allowed; only the write made there yields zero.
  ASSERT_TRUE(f.Seek(10));
  EXPECT_EQ(f.Write(data, 4), 0);
  EXPECT_EQ(f.Size(), 4);
}

}  // namespace
}  // namespace zurn
