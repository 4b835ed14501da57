/*
 * Checks DecompressContainer, which expands a compressed VBA container into an output vector under
 * a byte limit and reports Complete, Malformed or TooLarge, and ParseDirStream, which lists a
 * project's modules from dir records. Containers come from the test compressor or from hand-built
 * bytes, so each result can be compared with a known text. Failures are judged by what the output
 * already holds as well as by status, since the output keeps the bytes produced before the fault
 * or limit.
 */
#include "engine/vba/vba_decompression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/vba/vba_dir_stream.h"
#include "tests/support/ovba_builder.h"

namespace zurn {
namespace {

using test::Text;

// Runs one decompression, checks its status and returns the output whatever the status, so callers
// can test partial output; the default limit is 1 << 20 = 1048576 bytes.
std::vector<uint8_t> Decompress(const std::vector<uint8_t>& in, DecompressStatus expected,
                                size_t limit = size_t{1} << 20) {
  std::vector<uint8_t> out;
  EXPECT_EQ(DecompressContainer(in, limit, out), expected);
  return out;
}

TEST(VbaDecompression, PublishedExampleWithCopyTokens) {
  // The worked example of the format's documentation (copy tokens at several bit splits).
  const std::vector<uint8_t> compressed = {
      0x01, 0x2F, 0xB0, 0x00, 0x23, 0x61, 0x61, 0x61, 0x62, 0x63, 0x64, 0x65, 0x82, 0x66, 0x00,
      0x70, 0x61, 0x67, 0x68, 0x69, 0x6A, 0x01, 0x38, 0x08, 0x61, 0x6B, 0x6C, 0x00, 0x30, 0x6D,
      0x6E, 0x6F, 0x70, 0x06, 0x71, 0x02, 0x70, 0x04, 0x10, 0x72, 0x73, 0x74, 0x75, 0x76, 0x10,
      0x77, 0x78, 0x79, 0x7A, 0x00, 0x3C};
  EXPECT_EQ(Decompress(compressed, DecompressStatus::Complete),
            Text("#aaabcdefaaaaghijaaaaaklaaamnopqaaaaaaaaaaaarstuvwxyzaaa"));
}

TEST(VbaDecompression, RoundTripsTextsOfManyChunks) {
  // A fixed seed keeps the random bytes the same on every run.
  std::mt19937 random(7);
  std::vector<uint8_t> noise(9000);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  std::string code;
  for (int i = 0; i < 400; ++i) code += "Sub Proc" + std::to_string(i) + "()\r\n  MsgBox \"x\"\r\nEnd Sub\r\n";
  // The empty text, one byte, exactly 4096 bytes, 4097 bytes that spill one byte into a second
  // chunk, the whole code of several chunks, and 9000 random bytes.
  const std::vector<std::vector<uint8_t>> texts = {
      {}, Text("A"), Text(code.substr(0, 4096)), Text(code.substr(0, 4097)), Text(code), noise};
  for (const auto& text : texts) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(Decompress(test::CompressContainer(text), DecompressStatus::Complete), text);
  }
}

TEST(VbaDecompression, MalformedInputEndsWithTheBytesBeforeTheFault) {
  const auto good = test::CompressContainer(Text("Attribute VB_Name = \"Module1\"\r\n"));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t keptBytes;
  };
  // Byte 0 holds the container signature; byte 2 belongs to the first chunk's header, and the XOR
  // changes its signature bits.
  auto badSignature = good;
  badSignature[0] = 0x00;
  auto badChunkSignature = good;
  badChunkSignature[2] = static_cast<uint8_t>(badChunkSignature[2] ^ 0x10);
  // Flag byte says copy token first: it would reach before the chunk's start.
  const std::vector<uint8_t> copyFirst = {0x01, 0x03, 0xB0, 0x01, 0x00, 0x00};
  // One literal, then a copy token cut to one byte by the chunk's end.
  const std::vector<uint8_t> cutToken = {0x01, 0x02, 0xB0, 0x02, 0x41, 0x00};
  // A copy with offset 1 whose length runs past 4096 bytes of chunk output.
  const std::vector<uint8_t> overlong = {0x01, 0x04, 0xB0, 0x02, 0x41, 0xFF, 0x0F};
  // A literal, a copy that fills the chunk's 4096 bytes, then one literal too many.
  const std::vector<uint8_t> literalPastChunk = {0x01, 0x04, 0xB0, 0x02, 0x41, 0xFC, 0x0F, 0x42};
  // keptBytes is the output length at the fault: nothing for a bad header or a copy before any
  // output, the one literal for the cut and overlong tokens, and the full 4096-byte chunk when a
  // literal follows it.
  const std::vector<Case> cases = {
      {"container signature", badSignature, 0},
      {"chunk signature", badChunkSignature, 0},
      {"copy before chunk start", copyFirst, 0},
      {"copy token cut short", cutToken, 1},
      {"copy past chunk size", overlong, 1},
      {"literal past chunk size", literalPastChunk, 4096},
      {"header cut short", {0x01, 0x02}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decompress(c.bytes, DecompressStatus::Malformed).size(), c.keptBytes);
  }
}

TEST(VbaDecompression, OutputStopsAtItsLimitWithTheBytesBeforeIt) {
  // The limit falling inside overlapping copies (a run of one letter), long
  // copies that do not overlap (repeated code) and raw chunks (noise).
  std::mt19937 random(3);
  // Every text is longer than every limit tried: 10000 bytes of 'x', 200 lines of 36 bytes each
  // (7200 bytes) and 9000 random bytes, so each limit, even size - 1, must end in TooLarge.
  std::vector<uint8_t> noise(9000);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  std::string code;
  for (int i = 0; i < 200; ++i) code += "Sub Proc" + std::to_string(i % 7) + "()\r\n  MsgBox \"x\"\r\nEnd Sub\r\n";
  for (const auto& text : {Text(std::string(10000, 'x')), Text(code), noise}) {
    const auto container = test::CompressContainer(text);
    // Limits fall at zero, inside the first chunk, at and around the 4096-byte chunk boundary,
    // inside the second chunk and one byte short of the whole text.
    for (size_t limit : {size_t{0}, size_t{1}, size_t{37}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{5000},
                         text.size() - 1}) {
      SCOPED_TRACE(std::to_string(text.size()) + " limit " + std::to_string(limit));
      // TooLarge must leave exactly the first `limit` bytes, no more and no fewer.
      const auto out = Decompress(container, DecompressStatus::TooLarge, limit);
      EXPECT_TRUE(out == std::vector<uint8_t>(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(limit)));
    }
  }
}

// The whole text is 31 + 9 = 40 bytes; losing the container's last 5 bytes still ends Complete,
// with a shorter output that begins with the text's first word.
TEST(VbaDecompression, LastChunkCutShortKeepsWhatItHolds) {
  auto bytes = test::CompressContainer(Text("Attribute VB_Name = \"Module1\"\r\nSub A()\r\n"));
  bytes.resize(bytes.size() - 5);
  const auto out = Decompress(bytes, DecompressStatus::Complete);
  EXPECT_LT(out.size(), 40u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 9), "Attribute");
}

// Each module's bool picks its kind: true gives Procedural, false DocumentOrClass. Names come back
// both as bytes and as 16-bit units, together with the source offset the builder gave.
TEST(VbaDirStream, ListsModulesPastEveryRecordKind) {
  const std::vector<test::PublishedModule> modules = {
      {"Module1", {}, 0x1234, test::Placement::Auto, true},
      {"ThisWorkbook", {}, 0x20, test::Placement::Auto, false}};
  std::vector<VbaModuleEntry> found;
  EXPECT_EQ(ParseDirStream(test::BuildDirRecords(modules), found), DirParseStatus::Complete);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].streamName, Text("Module1"));
  EXPECT_EQ(found[0].streamNameUnicode, std::vector<uint16_t>({'M', 'o', 'd', 'u', 'l', 'e', '1'}));
  EXPECT_EQ(found[0].sourceOffset, 0x1234u);
  EXPECT_EQ(found[0].kind, VbaModuleKind::Procedural);
  EXPECT_EQ(found[1].streamName, Text("ThisWorkbook"));
  EXPECT_EQ(found[1].sourceOffset, 0x20u);
  EXPECT_EQ(found[1].kind, VbaModuleKind::DocumentOrClass);
}

// Every proper prefix of the records is Truncated. The count of modules found never drops as the
// prefix grows, each one found has its offset, and one byte short of the whole stream both modules
// are already listed.
TEST(VbaDirStream, EveryCutKeepsOnlyWholeModules) {
  const std::vector<test::PublishedModule> modules = {{"A", {}, 10}, {"B", {}, 20}};
  const auto dir = test::BuildDirRecords(modules);
  size_t previous = 0;
  for (size_t cut = 0; cut < dir.size(); ++cut) {
    std::vector<VbaModuleEntry> found;
    EXPECT_EQ(ParseDirStream(std::span(dir.data(), cut), found), DirParseStatus::Truncated);
    ASSERT_LE(found.size(), 2u);
    EXPECT_GE(found.size(), previous) << "a longer prefix never loses a module";
    previous = found.size();
    for (const auto& m : found) EXPECT_TRUE(m.hasOffset);
  }
  EXPECT_EQ(previous, 2u) << "both modules were whole before the dir terminator";
}

}  // namespace
}  // namespace zurn
