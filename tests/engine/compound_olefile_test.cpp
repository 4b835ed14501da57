// The builder's documents checked by an independent compound-file reader
// (python3-olefile): it must accept them and see the same streams, with the
// same bytes the engine reads.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/compound_builder.h"
#include "tests/support/olefile_listing.h"
#include "tests/support/opened_document.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

using test::CompoundBuilder;
using test::Placement;

// Deterministic filler bytes, so every run builds the same documents. The seed and the i >> 8 term
// give each stream different content. Example: seed 1 gives 1 at i = 0 and 32 at i = 1.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 31 + seed) ^ (i >> 8));
  return v;
}

// One document layout to test: a label for SCOPED_TRACE and a function that adds its entries to a
// fresh builder.
struct Shape {
  const char* name;
  void (*make)(CompoundBuilder&);
};

const Shape kShapes[] = {
    {"mini-stream and nested storages",
     [](CompoundBuilder& b) {
       // 6000 bytes is at or above the 4096-byte cutoff of the compound-file format, so this
       // stream takes regular sectors while the smaller ones beside it go to the mini-stream.
       b.AddStream("WordDocument", Bytes(6000, 1));
       b.AddStream("Macros/VBA/Module1", Bytes(700, 2));
       b.AddStream("Macros/VBA/dir", Bytes(64, 3));
       // An empty storage sits between streams of one storage, so the directory holds an entry
       // that has no stream data.
       b.AddStorage("ObjectPool");
       b.AddStream("Macros/PROJECT", Bytes(1, 4));
       // 4095 bytes is one below the mini-stream cutoff, the largest stream that still goes to the
       // mini-stream.
       b.AddStream("\x05SummaryInformation", Bytes(4095, 5));
     }},
    {"master-index sectors and scattered chains",
     [](CompoundBuilder& b) {
       // The header holds only 109 FAT sector entries, so 237 FAT sectors force extra master-index
       // (DIFAT) sectors.
       b.SetMinFatSectors(237);
       b.SetScatteredChains(true);
       b.AddStream("Workbook", Bytes(9000, 6));
       b.AddStream("_VBA_PROJECT_CUR/VBA/ThisWorkbook", Bytes(3000, 7));
       // Exactly 4096 bytes, the smallest size stored in regular sectors.
       b.AddStream("Book", Bytes(4096, 8));
       // A zero-length stream, which olefile must also list.
       b.AddStream("Empty", {});
     }},
    {"regular sectors only, several directory sectors",
     [](CompoundBuilder& b) {
       // A 512-byte sector holds four 128-byte directory entries, so three directory sectors means
       // the directory itself is a chain.
       b.SetMinDirectorySectors(3);
       b.AddStream("A", Bytes(5000, 9));
       b.AddStream("B", Bytes(4096, 10));
       b.AddStream("C/D", Bytes(12000, 11));
     }},
};

TEST(CompoundBuilderOlefile, IndependentReaderSeesTheSameStreams) {
  test::TempDir dir;
  for (const auto& shape : kShapes) {
    // Each shape is reused across iterations, so the trace names the layout that failed.
    SCOPED_TRACE(shape.name);
    CompoundBuilder b;
    shape.make(b);
    const auto file = b.Build();
    const std::string path = dir / "doc.bin";
    // The temporary stream is closed at the end of this statement, which flushes the file before
    // olefile reads it; each shape overwrites the same path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    const test::OlefileListing listing = test::ListWithOlefile(path);
    if (listing.status == test::kOlefileMissing) GTEST_SKIP() << "/usr/bin/python3 has no olefile";
    ASSERT_EQ(listing.status, 0) << "olefile refused the document";

    // The engine reads the in-memory bytes, not the file written for olefile.
    test::OpenedDocument doc(file);
    ASSERT_TRUE(doc.Open());
    size_t streams = 0;
    for (const auto& e : b.layout().entries) {
      if (e.isStorage) continue;
      ++streams;
      SCOPED_TRACE(e.path);
      // Reads each stream through the engine from the start sector and size the builder recorded.
      const auto engine = doc.ReadWhole(e.start, e.size);
      ASSERT_TRUE(engine.has_value());
      // A count of exactly one means olefile saw the stream under the same full path.
      ASSERT_EQ(listing.streams.count(e.path), 1u);
      EXPECT_EQ(listing.streams.at(e.path), test::DescribeStream(*engine));
    }
    // Besides matching content, olefile must see no streams other than the ones the builder made.
    EXPECT_EQ(listing.streams.size(), streams);
  }
}

}  // namespace
}  // namespace zurn
