/*
 * Tests the archive reader on archives built at run time: every format and filter, single
 * compressed files, cabinets and nested archives, encrypted 7z, bombs and floods against the
 * limits, cut input, a visitor that stops, and a file whose reads fail. Most tests go through
 * ReadWithTable, which gives the detected kind, the outcome and the documents handed over. A few
 * call ReadArchive directly with their own ContainerBudget so they can watch the bytes used. Every
 * archive carries the same compound document from Document(), so each test can check the names
 * handed over and that the bytes arrived unchanged.
 */
#include "engine/containers/archive_reader.h"
#include "engine/containers/mail_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/containers/archive_maker.h"
#include "tests/containers/reader_harness.h"

namespace zurn::containers {
namespace {

using test::ArchiveMember;
using test::MakeArchive;
using test::MakeWithProgram;
using test::ReadWithTable;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Bytes of the string without its terminator.
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

const std::vector<uint8_t>& Document() {
  // Built once on first use and shared by every test, which compare handed-over bytes against it
  // many times.
  static const std::vector<uint8_t> doc = test::SampleCompoundFile("MARKER-OF-A-MACRO-VIRUS");
  return doc;
}

// Each kind hands over the document under its path and passes over text.
TEST(ArchiveReader, EachKindHandsOverItsDocumentsByPathAndSkipsTheRest) {
  const std::vector<ArchiveMember> members = {
      {"notes.txt", Text("just some text, not a document\n")},
      {"docs/report.doc", Document()},
  };
  // kind is what the reader must report: tar, cpio and 7z by their format, and every tar behind a
  // filter as "compressed".
  const struct {
    const char* format;
    const char* filter;
    const char* kind;
  } cases[] = {
      {"ustar", "", "tar"},        {"pax", "gzip", "compressed"}, {"gnutar", "bzip2", "compressed"},
      {"ustar", "xz", "compressed"}, {"ustar", "zstd", "compressed"}, {"ustar", "lz4", "compressed"},
      {"ustar", "compress", "compressed"}, {"ustar", "lzip", "compressed"}, {"cpio", "", "cpio"},
      {"7zip", "", "7z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + "+" + c.filter);
    const auto result = ReadWithTable(MakeArchive(c.format, c.filter, members));
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.outcome.status, ReadStatus::Done) << result.outcome.reason;
    // Only the document is expected; notes.txt is plain text and is passed over.
    ASSERT_THAT(result.Names(), ElementsAre("docs/report.doc"));
    EXPECT_EQ(result.inner[0].bytes, Document());
  }
}

TEST(ArchiveReader, ACompressedSingleFileYieldsItsOneMember) {
  for (const char* filter : {"gzip", "bzip2", "xz", "zstd"}) {
    SCOPED_TRACE(filter);
    // The "raw" format holds the one member's bytes with no archive structure around them.
    const auto result = ReadWithTable(MakeArchive("raw", filter, {{"report.doc", Document()}}));
    EXPECT_EQ(result.kind, "compressed");
    EXPECT_EQ(result.outcome.status, ReadStatus::Done) << result.outcome.reason;
    ASSERT_EQ(result.inner.size(), 1u);
    EXPECT_EQ(result.inner[0].bytes, Document());
  }
}

TEST(ArchiveReader, CabinetsAndArchivesTwoLevelsDeep) {
  const auto cab = MakeWithProgram("gcab -c {out}", {{"report.doc", Document()}, {"a.txt", Text("hello")}});
  // MakeWithProgram returns nothing when gcab is absent or fails.
  if (cab.empty()) GTEST_SKIP() << "gcab is not installed";
  auto result = ReadWithTable(cab);
  EXPECT_EQ(result.kind, "cab");
  EXPECT_EQ(result.outcome.status, ReadStatus::Done) << result.outcome.reason;
  // a.txt is plain text, so only the document is named.
  EXPECT_THAT(result.Names(), ElementsAre("report.doc"));

  // A tar inside a tar.gz: the outer reader hands over the inner tar whole.
  const auto inner = MakeArchive("ustar", "", {{"deep/report.doc", Document()}});
  result = ReadWithTable(MakeArchive("ustar", "gzip", {{"backup/inner.tar", inner}}));
  ASSERT_THAT(result.Names(), ElementsAre("backup/inner.tar"));
  // The handed-over inner tar is fed back in to read the second level.
  result = ReadWithTable(result.inner[0].bytes);
  EXPECT_EQ(result.kind, "tar");
  EXPECT_THAT(result.Names(), ElementsAre("deep/report.doc"));
}

TEST(ArchiveReader, EncryptedSevenZipIsEncryptedNeverClean) {
  const std::vector<ArchiveMember> members = {{"report.doc", Document()}, {"b.doc", Document()}};
  // With header encryption off the member names are readable and only the contents are encrypted;
  // with it on the headers are encrypted too. Both must come out Encrypted with nothing handed
  // over.
  for (const char* headers : {"-mhe=off", "-mhe=on"}) {
    SCOPED_TRACE(headers);
    const auto archive = MakeWithProgram(std::string("7zz a -t7z -psecret ") + headers + " {out}", members);
    // GTEST_SKIP here ends the whole test, not just this loop pass.
    if (archive.empty()) GTEST_SKIP() << "7zz is not installed";
    const auto result = ReadWithTable(archive);
    EXPECT_EQ(result.kind, "7z");
    EXPECT_EQ(result.outcome.status, ReadStatus::Encrypted) << result.outcome.reason;
    EXPECT_THAT(result.outcome.reason, HasSubstr("encrypted"));
    EXPECT_TRUE(result.inner.empty());
  }
}

// Bombs end at a limit with its reason; what came before the limit stands.
TEST(ArchiveReader, BombsAndFloodsEndAtTheirLimit) {
  // 40 MiB of zeros (40 << 20), which compress to very little.
  std::vector<uint8_t> zeros(40u << 20, 0);
  std::vector<uint8_t> documentBomb = zeros;  // looks like a document, so it is read in full
  // The document's first 512 bytes make the member look like a document, so the reader unpacks it
  // in full and meets the ratio limit.
  std::copy(Document().begin(), Document().begin() + 512, documentBomb.begin());

  auto result = ReadWithTable(MakeArchive("raw", "gzip", {{"bomb.doc", documentBomb}}));
  EXPECT_EQ(result.outcome.status, ReadStatus::OverLimit);
  EXPECT_THAT(result.outcome.reason, HasSubstr("times its stored size"));

  // A compressed picture is left after its first bytes; in an archive its
  // dropped bytes count towards the file's total.
  MemoryFile picture(MakeArchive("raw", "gzip", {{"zeros.bmp", zeros}}));
  ContainerBudget budget;
  EXPECT_EQ(ReadArchive(picture, budget, [](InnerDocument&&) { return true; }).status, ReadStatus::Done);
  // Reading stops after the picture's first bytes, so well under 1 MiB of the 40 MiB is counted.
  EXPECT_LT(budget.bytesUsed(), 1u << 20);
  ContainerLimits limits;
  // 8 MiB per file: the 40 MiB of zeros between the two documents passes it, so only first.doc is
  // handed over and last.doc is never reached.
  limits.maxBytesPerFile = 8u << 20;
  result = ReadWithTable(
      MakeArchive("ustar", "xz", {{"first.doc", Document()}, {"zeros.bin", zeros}, {"last.doc", Document()}}), limits);
  EXPECT_EQ(result.outcome.status, ReadStatus::OverLimit);
  EXPECT_THAT(result.outcome.reason, HasSubstr("unpacked from one file"));
  EXPECT_THAT(result.Names(), ElementsAre("first.doc"));

  limits = {};
  // A 2 MiB part limit against a 3 MiB slice that starts with the document's bytes.
  limits.maxBytesPerPart = 2u << 20;
  result = ReadWithTable(MakeArchive("ustar", "", {{"big.doc", std::vector<uint8_t>(documentBomb.begin(),
                                                                                   documentBomb.begin() + (3u << 20))}}),
                         limits);
  EXPECT_EQ(result.outcome.status, ReadStatus::OverLimit);
  EXPECT_THAT(result.outcome.reason, HasSubstr("part larger than"));

  std::vector<ArchiveMember> flood;
  flood.push_back({"0.doc", Document()});
  // 20000 members, twice the 10000-part limit the reason names; the one document comes first so it
  // is handed over before the limit.
  for (int i = 1; i < 20000; ++i) flood.push_back({std::to_string(i) + ".txt", Text("x")});
  result = ReadWithTable(MakeArchive("ustar", "gzip", flood));
  EXPECT_EQ(result.outcome.status, ReadStatus::OverLimit);
  EXPECT_THAT(result.outcome.reason, HasSubstr("more than 10000 parts"));
  EXPECT_THAT(result.Names(), ElementsAre("0.doc"));
}

// Nested bombs: each level is small, the budget is one for the whole file.
TEST(ArchiveReader, NestedBombsShareOneBudget) {
  // Each level is 6 MiB; a tar of three copies unpacks to 18 MiB and is wrapped in a raw xz, three
  // times over, so the total far exceeds the 64 MiB budget though no single level does.
  std::vector<uint8_t> level(6u << 20, 0);
  std::copy(Document().begin(), Document().begin() + 512, level.begin());
  for (int i = 0; i < 3; ++i) {
    const auto packed = MakeArchive("ustar", "gzip", {{"a.doc", level}, {"b.doc", level}, {"c.doc", level}});
    level = MakeArchive("raw", "xz", {{"x", packed}});
  }
  ContainerLimits limits;
  limits.maxBytesPerFile = 64u << 20;
  ContainerBudget budget(limits);
  // Recursive reader: every inner document that looks compressed or like a tar is read again
  // through the same budget, with Enter and Leave around each level.
  std::function<ReadOutcome(const std::vector<uint8_t>&)> readTree = [&](const std::vector<uint8_t>& bytes) {
    MemoryFile file(bytes);
    ReadOutcome inner;
    const auto outcome = ReadArchive(file, budget, [&](InnerDocument&& d) {
      if (!LooksCompressed(d.bytes) && !LooksLikeTar(d.bytes)) return true;
      // Enter refusing means the nesting limit is reached; returning false stops the outer read.
      if (!budget.Enter()) return false;
      inner = readTree(d.bytes);
      budget.Leave();
      // Any inner outcome other than Done stops the outer read too, so the limit's reason rises to
      // the top.
      return inner.status == ReadStatus::Done;
    });
    // A Stopped outer outcome means the visitor stopped it, so the inner outcome carries the real
    // reason.
    return outcome.status == ReadStatus::Stopped ? inner : outcome;
  };
  const auto outcome = readTree(level);
  EXPECT_EQ(outcome.status, ReadStatus::OverLimit) << outcome.reason;
  EXPECT_THAT(outcome.reason, HasSubstr("unpacked from one file"));
  // The shared budget must stop before it goes past its per-file limit.
  EXPECT_LE(budget.bytesUsed(), limits.maxBytesPerFile);
}

TEST(ArchiveReader, TruncatedOrBrokenArchivesAreDamagedAfterWhatWasHandedOver) {
  const auto tar = MakeArchive("ustar", "", {{"a.doc", Document()}, {"b.doc", Document()}});
  // Keeps a header, the first document, another 512 bytes and 1000 more, so a.doc is whole and the
  // data ends inside the second member.
  const auto cut = std::vector<uint8_t>(tar.begin(), tar.begin() + 512 + Document().size() + 512 + 1000);
  auto result = ReadWithTable(cut);
  EXPECT_EQ(result.outcome.status, ReadStatus::Damaged);
  EXPECT_THAT(result.outcome.reason, HasSubstr("damaged archive"));
  EXPECT_THAT(result.Names(), ElementsAre("a.doc"));

  const auto gz = MakeArchive("ustar", "gzip", {{"a.doc", Document()}, {"b.doc", Document()}});
  // A gzip stream cut in half ends without its trailer.
  result = ReadWithTable(std::vector<uint8_t>(gz.begin(), gz.begin() + gz.size() / 2));
  EXPECT_EQ(result.outcome.status, ReadStatus::Damaged);

  // Only magic: the header of a 7z with nothing behind it, a gzip header alone.
  for (const auto& bytes : {std::vector<uint8_t>{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4},
                            std::vector<uint8_t>{0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 3}}) {
    result = ReadWithTable(bytes);
    // The kind is still found from the leading bytes even though nothing follows them.
    EXPECT_NE(result.kind, "");
    EXPECT_EQ(result.outcome.status, ReadStatus::Damaged) << result.outcome.reason;
    EXPECT_TRUE(result.inner.empty());
  }
}

TEST(ArchiveReader, VisitorStopsTheReadAndPlainFilesAreNoArchive) {
  const auto tar = MakeArchive("ustar", "", {{"a.doc", Document()}, {"b.doc", Document()}});
  MemoryFile file(tar);
  ContainerBudget budget;
  int seen = 0;
  // The visitor returns false on its first call (++seen gives 1, and 1 < 1 fails), so exactly one
  // document is seen.
  const auto outcome = ReadArchive(file, budget, [&](InnerDocument&&) { return ++seen < 1; });
  EXPECT_EQ(outcome.status, ReadStatus::Stopped);
  EXPECT_EQ(seen, 1);

  // Short texts that are or resemble the start of an archive name are not claimed by any reader.
  for (const std::string text : {"plain text\n", "BZh", "ustar"}) {
    EXPECT_EQ(ReadWithTable(Text(text)).kind, "") << text;
  }
  // A zip is not the archive reader's: the zip reader takes it.
  EXPECT_EQ(ReadWithTable(Text("PK\3\4 a zip is not ours")).kind, "zip");
}

// A file that stops being readable half-way (a failing disk, a file cut
// under us) is damaged, for the archive and the mail reader alike.
TEST(ArchiveReader, AFileThatFailsToReadIsDamaged) {
  const auto tar = MakeArchive("ustar", "gzip", {{"a.doc", Document()}});
  // The three readers share one signature, so their function pointers fit in one list.
  for (auto read : {ReadArchive, ReadMail, ReadMbox}) {
    // The archive reader gets the tar.gz; the mail and mbox readers get one minimal mbox message.
    MemoryFile file(read == ReadArchive ? tar : Text("From a@b.c Mon Mar  3 10:00:00 1997\nFrom: a@b.c\n\n"));
    // Every read from the file fails from here on.
    file.FailReads(true);
    ContainerBudget budget;
    const auto outcome = read(file, budget, [](InnerDocument&&) { return true; });
    EXPECT_EQ(outcome.status, ReadStatus::Damaged) << outcome.reason;
    EXPECT_FALSE(outcome.reason.empty());
  }
}

}  // namespace
}  // namespace zurn::containers
