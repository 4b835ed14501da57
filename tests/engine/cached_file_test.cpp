#include "engine/io/cached_file.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/io/counting_file.h"
#include "engine/io/memory_file.h"

namespace zurn {
namespace {

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// A patterned file in memory and the count of what reaches it.
struct CountedFile {
  explicit CountedFile(size_t size) : file(Pattern(size)) {}
  MemoryFile file;
  CountingFile counting{file};
};

constexpr size_t kKiB = 1024;

std::vector<uint8_t> ReadAt(FileIO& io, uint64_t offset, size_t count) {
  std::vector<uint8_t> out(count);
  io.Seek(offset);
  const int64_t n = io.Read(out.data(), count);
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t offset, size_t count) {
  return {bytes.begin() + static_cast<ptrdiff_t>(offset), bytes.begin() + static_cast<ptrdiff_t>(offset + count)};
}

TEST(CachedFile, TheHeadInOneReadThenEachPageOnce) {
  CountedFile inner(300 * kKiB);
  const auto& bytes = inner.file.bytes();
  CachedFile cache(&inner.counting);
  // Record headers all over the head: one read of 64 KiB answers them all.
  for (size_t at = 0; at + 52 <= 64 * kKiB; at += 1000) EXPECT_EQ(ReadAt(cache, at, 52), Slice(bytes, at, 52));
  EXPECT_EQ(inner.counting.reads, 1);
  // Sectors beyond the head: one read per 4 KiB page, and none the second time.
  for (int round = 0; round < 2; ++round) {
    for (size_t at = 64 * kKiB; at < 96 * kKiB; at += 512) EXPECT_EQ(ReadAt(cache, at, 512), Slice(bytes, at, 512));
  }
  EXPECT_EQ(inner.counting.reads, 1 + 8);
  // A read across the head's end and a page boundary, and one across the end of the file.
  EXPECT_EQ(ReadAt(cache, 64 * kKiB - 10, 5000), Slice(bytes, 64 * kKiB - 10, 5000));
  EXPECT_EQ(ReadAt(cache, 300 * kKiB - 100, 512), Slice(bytes, 300 * kKiB - 100, 100));
  EXPECT_EQ(ReadAt(cache, 400 * kKiB, 512).size(), 0u);
  EXPECT_EQ(inner.counting.sizeQueries, 1) << "the size is learnt once";
  // Large reads go to the file and are not kept.
  const int64_t before = inner.counting.reads;
  EXPECT_EQ(ReadAt(cache, 100 * kKiB, 128 * kKiB), Slice(bytes, 100 * kKiB, 128 * kKiB));
  EXPECT_EQ(inner.counting.reads, before + 1);
  EXPECT_LE(cache.PagesHeld(), 10u);
}

// A head larger than the direct reads (as a scan uses it): a large read that
// the loaded head holds costs no read of the file; one reaching past the
// head, or made before anything loaded the head, still goes to the file.
TEST(CachedFile, ALargeReadTheHeadHoldsIsAnsweredFromIt) {
  CountedFile inner(300 * kKiB);
  const auto& bytes = inner.file.bytes();
  CachedFile cache(&inner.counting, CacheLimits{.headBytes = 256 * kKiB});
  EXPECT_EQ(ReadAt(cache, 0, 128 * kKiB), Slice(bytes, 0, 128 * kKiB));
  EXPECT_EQ(inner.counting.reads, 1) << "nothing loaded the head yet: straight to the file";
  EXPECT_EQ(ReadAt(cache, 0, 8), Slice(bytes, 0, 8));
  EXPECT_EQ(inner.counting.reads, 2) << "the head, in one read";
  EXPECT_EQ(ReadAt(cache, 100 * kKiB, 156 * kKiB), Slice(bytes, 100 * kKiB, 156 * kKiB));
  EXPECT_EQ(cache.Tell(), 256 * kKiB);
  EXPECT_EQ(inner.counting.reads, 2);
  EXPECT_EQ(ReadAt(cache, 200 * kKiB, 64 * kKiB), Slice(bytes, 200 * kKiB, 64 * kKiB));
  EXPECT_EQ(inner.counting.reads, 3) << "past the head's end";
}

// A look at the first bytes reads only those; the rest of the head follows
// in one read when something past them is asked for, and the first bytes
// are never read again.
TEST(CachedFile, FirstBytesAloneThenTheRestOfTheHeadOnce) {
  CountedFile inner(300 * kKiB);
  const auto& bytes = inner.file.bytes();
  CachedFile cache(&inner.counting, CacheLimits{.headBytes = 256 * kKiB});
  cache.LoadFirstBytes(4 * kKiB);
  EXPECT_EQ(ReadAt(cache, 0, 4 * kKiB), Slice(bytes, 0, 4 * kKiB));
  EXPECT_EQ(ReadAt(cache, 100, 50), Slice(bytes, 100, 50));
  EXPECT_EQ(inner.counting.reads, 1);
  EXPECT_EQ(ReadAt(cache, 4 * kKiB - 8, 16), Slice(bytes, 4 * kKiB - 8, 16));
  EXPECT_EQ(inner.counting.reads, 2) << "the rest of the head";
  EXPECT_EQ(ReadAt(cache, 200 * kKiB, 100 * kKiB), Slice(bytes, 200 * kKiB, 100 * kKiB));
  EXPECT_EQ(ReadAt(cache, 10 * kKiB, 128 * kKiB), Slice(bytes, 10 * kKiB, 128 * kKiB));
  EXPECT_EQ(inner.counting.reads, 3) << "only the large read past the head went to the file";

  // A file smaller than the first bytes asked for is read whole at once.
  CountedFile small(3000);
  CachedFile smallCache(&small.counting, CacheLimits{.headBytes = 256 * kKiB});
  smallCache.LoadFirstBytes(4 * kKiB);
  EXPECT_EQ(ReadAt(smallCache, 0, 5000), small.file.bytes());
  EXPECT_EQ(small.counting.reads, 1);
}

// Peek shows only what the loaded head holds, as the file now is, and never reads.
TEST(CachedFile, PeekShowsOnlyWhatTheLoadedHeadHolds) {
  CountedFile inner(300 * kKiB);
  const auto& bytes = inner.file.bytes();
  CachedFile cache(&inner.counting, CacheLimits{.headBytes = 256 * kKiB});
  EXPECT_EQ(cache.Peek(0, 10), nullptr) << "nothing loaded yet";
  cache.LoadFirstBytes(4 * kKiB);
  EXPECT_EQ(cache.Peek(0, 10), nullptr) << "the head is loaded only in part";
  ReadAt(cache, 8 * kKiB, 10);
  const int64_t reads = inner.counting.reads;
  const uint8_t* head = cache.Peek(0, 256 * kKiB);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(head, head + 256 * kKiB), Slice(bytes, 0, 256 * kKiB));
  EXPECT_EQ(cache.Peek(100, 256 * kKiB - 100), head + 100);
  EXPECT_EQ(cache.Peek(0, 256 * kKiB + 1), nullptr) << "past the head";
  EXPECT_EQ(cache.Peek(300 * kKiB, 0), nullptr);
  const uint8_t written[3] = {9, 8, 7};
  cache.Seek(10);
  cache.Write(written, 3);
  EXPECT_EQ(cache.Peek(10, 3)[1], 8);
  EXPECT_EQ(inner.counting.reads, reads) << "a peek never reads";
  cache.Attach(nullptr);
  EXPECT_EQ(cache.Peek(0, 10), nullptr);
}

TEST(CachedFile, HoldsAtMostItsPageBoundDroppingTheLeastRecentlyUsed) {
  const size_t pages = CacheLimits{}.maxPages;
  CountedFile inner(64 * kKiB + (pages + 50) * 4 * kKiB);
  CachedFile cache(&inner.counting);
  for (size_t p = 0; p < pages + 50; ++p) ReadAt(cache, 64 * kKiB + p * 4 * kKiB, 1);
  EXPECT_EQ(cache.PagesHeld(), pages);
  const int64_t before = inner.counting.reads;
  ReadAt(cache, 64 * kKiB + (pages + 49) * 4 * kKiB, 1);  // the newest: still held
  EXPECT_EQ(inner.counting.reads, before);
  ReadAt(cache, 64 * kKiB, 1);  // the oldest: dropped, fetched again
  EXPECT_EQ(inner.counting.reads, before + 1);
  EXPECT_EQ(cache.PagesHeld(), pages);
}

// Random seeks, reads and writes through the cache and on a plain copy: the
// answers, the positions and the file's bytes never differ.
TEST(CachedFile, BehavesAsThePlainFileUnderRandomReadsAndWrites) {
  const CacheLimits tight{512, 1024, 3, 4096};
  const CacheLimits largeHead{8192, 1024, 3, 4096};  // large reads served from the head too
  for (const CacheLimits& limits : {CacheLimits{}, tight, largeHead}) {
    for (size_t size : {size_t{0}, size_t{300}, size_t{5000}, size_t{200 * kKiB + 7}}) {
      std::mt19937 rng(static_cast<uint32_t>(size + limits.headBytes));
      MemoryFile plain(Pattern(size));
      MemoryFile behind(Pattern(size));
      CachedFile cache(&behind, limits);
      if (size == 300 || size == 200 * kKiB + 7) cache.LoadFirstBytes(1000);  // a head read in two parts
      std::vector<uint8_t> a(80 * kKiB), b(80 * kKiB), data(80 * kKiB);
      for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(testing::Message() << "size " << size << " step " << step);
        const uint64_t offset = rng() % (size + 6000);
        size_t count = rng() % 9 == 0 ? rng() % (80 * kKiB) : rng() % 3000;
        ASSERT_EQ(plain.Seek(offset), cache.Seek(offset));
        if (rng() % 4 == 0) {
          for (size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(rng());
          ASSERT_EQ(plain.Write(data.data(), count), cache.Write(data.data(), count));
        } else {
          const int64_t n = plain.Read(a.data(), count);
          ASSERT_EQ(cache.Read(b.data(), count), n);
          ASSERT_TRUE(std::equal(a.begin(), a.begin() + n, b.begin()));
        }
        ASSERT_EQ(plain.Tell(), cache.Tell());
      }
      EXPECT_EQ(behind.bytes(), plain.bytes());
      EXPECT_LE(cache.PagesHeld(), limits.maxPages);
    }
  }
}

TEST(CachedFile, ErrorsAreTheFilesAndAFailedWriteDropsWhatWasKept) {
  MemoryFile inner(Pattern(100 * kKiB));
  CachedFile cache(&inner);
  uint8_t byte = 0;
  inner.FailReads(true);
  EXPECT_EQ(cache.Read(&byte, 1), -1) << "the head could not be read, nor the page";
  inner.FailReads(false);
  EXPECT_EQ(ReadAt(cache, 70 * kKiB, 4), Slice(inner.bytes(), 70 * kKiB, 4));

  // Cached: the head and the page at 70 KiB. After a failed write the file may
  // hold anything; the next reads must show what it holds.
  inner.FailWrites(true);
  cache.Seek(10);
  EXPECT_EQ(cache.Write("xy", 2), -1);
  inner.FailWrites(false);
  inner.bytes()[10] = 'x';
  inner.bytes()[70 * kKiB] = 'z';
  EXPECT_EQ(ReadAt(cache, 10, 1), std::vector<uint8_t>{'x'});
  EXPECT_EQ(ReadAt(cache, 70 * kKiB, 1), std::vector<uint8_t>{'z'});
}

TEST(CachedFile, WithoutAFileEverythingFails) {
  CachedFile cache;
  uint8_t byte = 0;
  EXPECT_EQ(cache.Attach(nullptr), nullptr);
  EXPECT_FALSE(cache.Seek(0));
  EXPECT_EQ(cache.Read(&byte, 1), -1);
  EXPECT_EQ(cache.Write(&byte, 1), -1);
  EXPECT_EQ(cache.Size(), -1);
}

}  // namespace
}  // namespace zurn
