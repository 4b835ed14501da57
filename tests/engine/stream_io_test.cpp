#include "engine/cfb/stream_io.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/cfb/compound_file.h"
#include "tests/support/compound_builder.h"
#include "tests/support/opened_document.h"

namespace zurn {
namespace {

using test::BuiltEntry;
using test::CompoundBuilder;
using test::OpenedDocument;
using test::Placement;

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + seed);
  return v;
}

// A document whose chains all run backwards through the file, so that a
// transfer that does not follow the chain moves the wrong bytes.
class StreamTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    builder.SetScatteredChains(true);
    builder.AddStream("Small", small);
    builder.AddStream("Neighbour", neighbour);
    builder.AddStream("Big", big, Placement::Regular);
    builder.AddStream("Other", other);
    built = builder.Build();
    doc = std::make_unique<OpenedDocument>(built);
    ASSERT_TRUE(doc->Open());
  }

  void Select(const BuiltEntry& e) {
    doc->ctx.curInMini = e.inMini ? 1 : 0;
    doc->ctx.curStart = e.start;
  }

  // The file as the test expects it after writing `bytes` at stream byte `pos`.
  std::vector<uint8_t> Expect(const BuiltEntry& e, uint32_t pos, const std::vector<uint8_t>& bytes) {
    auto file = built;
    for (size_t i = 0; i < bytes.size(); ++i) {
      file[builder.layout().StreamByteOffset(e, pos + static_cast<uint32_t>(i))] = bytes[i];
    }
    return file;
  }

  const std::vector<uint8_t> small = Pattern(300, 1);      // 5 mini-sectors
  const std::vector<uint8_t> neighbour = Pattern(100, 2);  // 2 mini-sectors
  const std::vector<uint8_t> big = Pattern(1500, 3);       // 3 sectors
  const std::vector<uint8_t> other = Pattern(4200, 4);     // 9 sectors
  CompoundBuilder builder;
  std::vector<uint8_t> built;
  std::unique_ptr<OpenedDocument> doc;
};

TEST_F(StreamTransfer, ReadsPiecesAcrossSectorsAndMiniSectors) {
  struct Case {
    const char* stream;
    uint32_t offset;
    uint16_t count;
  };
  const Case cases[] = {
      {"Big", 508, 10},   // 4 bytes of the first sector, 6 of the second
      {"Big", 0, 1500},
      {"Big", 1023, 2},
      {"Small", 60, 70},  // 4 + 64 + 2 bytes of three mini-sectors
      {"Small", 0, 300},
      {"Small", 299, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stream) + " @" + std::to_string(c.offset));
    const auto& e = builder.layout().Entry(c.stream);
    const auto& source = e.inMini ? small : big;
    Select(e);
    std::vector<uint8_t> buffer(c.count, 0xEE);
    ASSERT_EQ(ReadStream(doc->ctx, c.offset, buffer.data(), c.count), c.count);
    EXPECT_EQ(buffer, std::vector<uint8_t>(source.begin() + c.offset,
                                           source.begin() + c.offset + c.count));
  }
}

TEST_F(StreamTransfer, ZeroCountTouchesNothing) {
  doc->ctx.curInMini = 0;
  doc->ctx.curStart = -7;
  doc->file.FailReads(true);
  doc->file.FailWrites(true);
  uint8_t byte = 0;
  EXPECT_EQ(ReadStream(doc->ctx, 123456, &byte, 0), 0);
  EXPECT_EQ(WriteStream(doc->ctx, 0, &byte, 0), 0);
}

TEST_F(StreamTransfer, OnlyTheChainBoundsATransfer) {
  const auto& e = builder.layout().Entry("Big");  // 1500 bytes in 3 sectors
  Select(e);
  std::array<uint8_t, 40> buffer{};
  // Past the logical end but inside the last sector: read like any byte.
  EXPECT_EQ(ReadStream(doc->ctx, 1510, buffer.data(), 20), 20);
  EXPECT_EQ(ReadStream(doc->ctx, 1530, buffer.data(), 20), -1);  // runs off the chain
  EXPECT_EQ(ReadStream(doc->ctx, 1536, buffer.data(), 1), -1);   // starts past it
  EXPECT_EQ(ReadStream(doc->ctx, 0xFFFFFFFF, buffer.data(), 1), -1);

  const auto& s = builder.layout().Entry("Small");  // 5 mini-sectors
  Select(s);
  EXPECT_EQ(ReadStream(doc->ctx, 300, buffer.data(), 20), 20);
  EXPECT_EQ(ReadStream(doc->ctx, 310, buffer.data(), 20), -1);
  EXPECT_EQ(ReadStream(doc->ctx, 320, buffer.data(), 1), -1);

  doc->ctx.curInMini = 0;
  doc->ctx.curStart = -2;  // a stream without sectors
  EXPECT_EQ(ReadStream(doc->ctx, 0, buffer.data(), 1), -1);
  // The same marker as a mini-stream start must not land before the
  // mini-stream's first sector.
  doc->ctx.curInMini = 1;
  EXPECT_EQ(ReadStream(doc->ctx, 0, buffer.data(), 1), -1);
  EXPECT_EQ(WriteStream(doc->ctx, 0, buffer.data(), 1), -1);
  EXPECT_EQ(built, doc->file.bytes());
}

TEST_F(StreamTransfer, WritesInPlaceAndNeverBeyondTheChain) {
  struct Case {
    const char* stream;
    uint32_t offset;
    uint16_t count;
    int32_t result;
    uint16_t written;  // bytes that land in the stream
  };
  const Case cases[] = {
      {"Big", 508, 10, 10, 10},
      {"Big", 1526, 20, -1, 10},  // the pieces inside the chain are written
      {"Big", 1536, 5, -1, 0},    // starts beyond the chain: nothing written
      {"Small", 60, 70, 70, 70},
      {"Small", 310, 20, -1, 10},
      {"Small", 320, 4, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stream) + " @" + std::to_string(c.offset));
    doc->file.bytes() = built;
    const auto& e = builder.layout().Entry(c.stream);
    Select(e);
    const auto data = Pattern(c.count, 0x80);
    EXPECT_EQ(WriteStream(doc->ctx, c.offset, data.data(), c.count), c.result);
    EXPECT_EQ(doc->file.bytes(),
              Expect(e, c.offset, std::vector<uint8_t>(data.begin(), data.begin() + c.written)));
  }
}

TEST_F(StreamTransfer, FileLayerFailuresAreReported) {
  const auto& e = builder.layout().Entry("Big");
  Select(e);
  std::array<uint8_t, 10> buffer{};
  doc->file.FailReads(true);
  EXPECT_EQ(ReadStream(doc->ctx, 0, buffer.data(), 10), -1);
  doc->file.FailReads(false);
  doc->file.FailWrites(true);
  EXPECT_EQ(WriteStream(doc->ctx, 0, buffer.data(), 10), -1);
  EXPECT_EQ(WipeStream(doc->ctx, e.start, e.size), -5);
}

TEST_F(StreamTransfer, WipeZeroesWholeUnitsOfTheStreamOnly) {
  struct Case {
    const char* stream;
    uint32_t zeroed;
  };
  const Case cases[] = {
      {"Neighbour", 128},  // 100 bytes below the cutoff: two whole mini-sectors
      {"Small", 320},
      {"Other", 4608},  // 4200 bytes in regular sectors: nine whole sectors
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stream);
    doc->file.bytes() = built;
    const auto& e = builder.layout().Entry(c.stream);
    EXPECT_EQ(WipeStream(doc->ctx, e.start, e.size), 0);
    EXPECT_EQ(doc->file.bytes(), Expect(e, 0, std::vector<uint8_t>(c.zeroed, 0)));
  }
  doc->file.bytes() = built;
  EXPECT_EQ(WipeStream(doc->ctx, 0, 0), 0);
  EXPECT_EQ(doc->file.bytes(), built);
  // Larger than its chain: the chain's sectors are zeroed, then the step fails.
  const auto& e = builder.layout().Entry("Other");
  EXPECT_EQ(WipeStream(doc->ctx, e.start, 10000), -5);
  EXPECT_EQ(doc->file.bytes(), Expect(e, 0, std::vector<uint8_t>(4608, 0)));
}

// The file ends inside the stream's last sector: a read is short but not a
// failure, and a write that cannot land is one.
TEST(TruncatedStream, ShortReadKeepsTheBufferAndShortWriteFails) {
  CompoundBuilder b;
  b.AddStream("Big", Pattern(1500, 5), Placement::Regular);
  auto file = b.Build();
  const auto& e = b.layout().Entry("Big");
  file.resize(b.layout().StreamByteOffset(e, 1100));
  OpenedDocument doc(file);
  ASSERT_TRUE(doc.Open());
  doc.ctx.curInMini = 0;
  doc.ctx.curStart = e.start;

  std::vector<uint8_t> buffer(200, 0xAA);
  ASSERT_EQ(ReadStream(doc.ctx, 1000, buffer.data(), 200), 200);
  const auto source = Pattern(1500, 5);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 100),
            std::vector<uint8_t>(source.begin() + 1000, source.begin() + 1100));
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 100, buffer.end()),
            std::vector<uint8_t>(100, 0xAA));

  EXPECT_EQ(WriteStream(doc.ctx, 1000, buffer.data(), 200), -1);
  EXPECT_EQ(doc.file.bytes().size(), file.size());
}

}  // namespace
}  // namespace zurn

namespace zurn {
namespace {

// The largest count must come back as itself, never as the failure code.
TEST(LargeTransfer, LargestCountIsReturnedWhole) {
  test::CompoundBuilder b;
  const auto source = Pattern(70000, 6);
  b.AddStream("Big", source);
  test::OpenedDocument doc(b.Build());
  ASSERT_TRUE(doc.Open());
  doc.ctx.curInMini = 0;
  doc.ctx.curStart = b.layout().Entry("Big").start;
  std::vector<uint8_t> buffer(65535);
  ASSERT_EQ(ReadStream(doc.ctx, 1, buffer.data(), 65535), 65535);
  EXPECT_EQ(buffer, std::vector<uint8_t>(source.begin() + 1, source.begin() + 65536));
}

}  // namespace
}  // namespace zurn
