/*
 * Drives ReadAhead, which splits a file of a given size into fixed blocks that a helper reads
 * ahead while the caller takes them with Next. Each block carries its offset, the bytes wanted and
 * got, its first and last kEdgeBytes, and the predicate's answer. The tests use a file read at a
 * shared position under a lock and one read by position from both threads. They show that failed
 * and short reads pass through unchanged without the predicate seeing them, and that stopping
 * early still waits for the helper.
 */
#include "engine/io/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/io/memory_file.h"
#include "tests/support/positional_memory_file.h"

namespace zurn {
namespace {

using test::PositionalMemoryFile;

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  // Byte 300, for example, is (2100 + 1) mod 256 = 53, so bytes vary with position and an edge
  // taken from the wrong offset compares unequal.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// An edge shorter than kEdgeBytes is compared with its unused end left zero.
std::array<uint8_t, ReadAhead::kEdgeBytes> Edge(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  std::array<uint8_t, ReadAhead::kEdgeBytes> edge{};
  std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(from), count, edge.begin());
  return edge;
}

// Marks the blocks that start with 0xAA.
bool StartsMarked(const uint8_t* bytes, size_t) { return bytes[0] == 0xAA; }

// Both ways of reading: under the lock (a file with a position) and by
// position from both threads at once.
template <class File>
void ExpectEveryBlockInOrder() {
  constexpr size_t kBlock = 1000;
  // The sizes 0, 5, one block and ten blocks plus 7 cover an empty file, a lone short block, an
  // exact fit and a short last block.
  for (size_t size : {size_t{0}, size_t{5}, kBlock, 10 * kBlock + 7}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> bytes = Pattern(size);
    for (size_t marked : {size_t{3}, size_t{10}}) {
      // Only blocks that exist are marked: at 1000 bytes neither 3000 nor 10000 lies inside, and
      // at 10007 both do.
      if (marked * kBlock < size) bytes[marked * kBlock] = 0xAA;
    }
    File file(bytes);
    ReadAhead ahead(file, size, kBlock, StartsMarked);
    uint64_t offset = 0;
    while (std::optional<ReadAhead::Block> block = ahead.Next()) {
      // For size 10007 the last block starts at 10000 and wants 7 bytes, so its head and tail both
      // cover min(7, kEdgeBytes) bytes.
      const size_t wanted = std::min(kBlock, size - offset);
      const size_t edge = std::min(wanted, ReadAhead::kEdgeBytes);
      ASSERT_EQ(block->offset, offset);
      EXPECT_EQ(block->wanted, wanted);
      EXPECT_EQ(block->got, static_cast<int64_t>(wanted));
      EXPECT_EQ(block->marked, bytes[offset] == 0xAA) << offset;
      EXPECT_EQ(block->head, Edge(bytes, offset, edge));
      EXPECT_EQ(block->tail, Edge(bytes, offset + wanted - edge, edge));
      offset += wanted;
    }
    EXPECT_EQ(offset, size);
    EXPECT_FALSE(ahead.Next());
  }
}

TEST(ReadAhead, HandsOutEveryBlockInOrderWithItsEdgesAndTheLooksAnswer) {
  ExpectEveryBlockInOrder<MemoryFile>();
  ExpectEveryBlockInOrder<PositionalMemoryFile>();
}

// Reads fail from some offset on; the size may promise more than the file holds.
class BrokenFile final : public FileIO {
 public:
  BrokenFile(std::vector<uint8_t> bytes, uint64_t badFrom, int64_t claimedSize)
      : file_(std::move(bytes)), badFrom_(badFrom), claimedSize_(claimedSize) {}
  bool Seek(uint64_t offset) override { return file_.Seek(offset); }
  uint64_t Tell() const override { return file_.Tell(); }
  int64_t Read(void* buffer, size_t count) override {
    // A read fails whole once it would reach past badFrom_: with 3500, the block at 3000 fails
    // even though 500 of its bytes are readable.
    return file_.Tell() + count > badFrom_ ? -1 : file_.Read(buffer, count);
  }
  int64_t Write(const void* buffer, size_t count) override { return file_.Write(buffer, count); }
  // Returns the claimed size, not the stored one, so the size can promise bytes that are not
  // there.
  int64_t Size() override { return claimedSize_; }

 private:
  MemoryFile file_;
  uint64_t badFrom_;
  int64_t claimedSize_;
};

TEST(ReadAhead, FailedAndShortReadsComeAsTheyCameAndAreNotLookedAt) {
  std::atomic<int> looks = 0;
  const auto countLooks = [&looks](const uint8_t*, size_t) {
    // The counter is atomic because the helper thread does the looking.
    ++looks;
    return true;
  };
  {
    BrokenFile file(Pattern(5000), 3500, 5000);
    ReadAhead ahead(file, 5000, 1000, countLooks);
    std::vector<int64_t> got;
    while (std::optional<ReadAhead::Block> block = ahead.Next()) got.push_back(block->got);
    // The blocks at 3000 and 4000 both fail, so only the three full blocks reach the predicate.
    EXPECT_EQ(got, (std::vector<int64_t>{1000, 1000, 1000, -1, -1}));
    EXPECT_EQ(looks, 3);
  }
  looks = 0;
  {
    BrokenFile file(Pattern(2500), UINT64_MAX, 4000);  // says 4000 bytes, holds 2500
    ReadAhead ahead(file, 4000, 1000, countLooks);
    std::vector<int64_t> got;
    std::vector<bool> marked;
    while (std::optional<ReadAhead::Block> block = ahead.Next()) {
      got.push_back(block->got);
      marked.push_back(block->marked);
    }
    // The block at 2000 gets 500 of its 1000 bytes and the one at 3000 gets none; neither is
    // looked at, so both count as unmarked.
    EXPECT_EQ(got, (std::vector<int64_t>{1000, 1000, 500, 0}));
    EXPECT_EQ(marked, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(looks, 2);
  }
}

TEST(ReadAhead, LeavingEarlyWaitsForTheHelper) {
  // The helper may be reading and looking when the caller stops taking
  // blocks: the end must wait for it (the sanitizers see a late touch).
  const std::vector<uint8_t> bytes = Pattern(64 * 4096);
  // Stopping after 0 to 3 of the 64 blocks leaves the helper busy when the reader goes out of
  // scope.
  for (int taken = 0; taken < 4; ++taken) {
    PositionalMemoryFile file(bytes);
    ReadAhead ahead(file, bytes.size(), 4096, StartsMarked);
    for (int i = 0; i < taken; ++i) ASSERT_TRUE(ahead.Next());
  }
}

}  // namespace
}  // namespace zurn
