// The written-pages layer a cure runs on: reads show the writes, the file
// beneath is never written, and the layer never reaches past the file's end.

#include <gtest/gtest.h>

#include <numeric>

#include "engine/io/memory_file.h"
#include "engine/io/recording_file.h"

namespace zurn {
namespace {

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

TEST(RecordingFileTest, ReadsShowTheWritesAcrossPagesAndTheBaseStaysUntouched) {
  const std::vector<uint8_t> original = Counting(3 * RecordingFile::kPageSize + 100);
  MemoryFile base(original);
  RecordingFile layer(base);
  const std::vector<uint8_t> zeros(200, 0);
  ASSERT_TRUE(layer.Seek(RecordingFile::kPageSize - 100));
  EXPECT_EQ(layer.Write(zeros.data(), zeros.size()), 200);  // straddles pages 0 and 1
  ASSERT_TRUE(layer.Seek(3 * RecordingFile::kPageSize + 50));
  EXPECT_EQ(layer.Write(zeros.data(), zeros.size()), 50);  // cut at the end of the file

  std::vector<uint8_t> expected = original;
  std::fill_n(expected.begin() + RecordingFile::kPageSize - 100, 200, 0);
  std::fill(expected.end() - 50, expected.end(), 0);
  std::vector<uint8_t> seen(original.size() + 10);
  ASSERT_TRUE(layer.Seek(0));
  EXPECT_EQ(layer.Read(seen.data(), seen.size()), static_cast<int64_t>(original.size()));
  seen.resize(original.size());
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(base.bytes(), original);
  EXPECT_EQ(layer.Size(), static_cast<int64_t>(original.size()));

  // Exactly the touched pages, each as it now reads; the last one cut at the end.
  ASSERT_EQ(layer.pages().size(), 3u);
  EXPECT_EQ(layer.pages().at(3).size(), 100u);
  for (const auto& [number, bytes] : layer.pages()) {
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin() + number * RecordingFile::kPageSize));
  }
  EXPECT_FALSE(layer.Place(original.size() - 1, {1, 2}));
  EXPECT_TRUE(layer.Place(10, {0xAA}));
  ASSERT_TRUE(layer.Seek(10));
  uint8_t one = 0;
  EXPECT_EQ(layer.Read(&one, 1), 1);
  EXPECT_EQ(one, 0xAA);
}

TEST(RecordingFileTest, AFailingBaseFailsTheLayer) {
  MemoryFile base(Counting(100));
  RecordingFile layer(base);
  base.FailReads(true);
  uint8_t byte = 0;
  ASSERT_TRUE(layer.Seek(0));
  EXPECT_EQ(layer.Read(&byte, 1), -1);
  EXPECT_EQ(layer.Write(&byte, 1), -1);  // the page cannot be taken in
  EXPECT_TRUE(layer.pages().empty());
}

}  // namespace
}  // namespace zurn
