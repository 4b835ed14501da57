// Readers that find documents inside compound files: Packager objects,
// Outlook attachments, PowerPoint storages and Excel 4.0 macro sheets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <tuple>

#include "engine/cfb/compound_layout.h"
#include "engine/check/document_check.h"
#include "engine/containers/compound_streams.h"
#include "engine/containers/compound_parts.h"
#include "engine/containers/container_check.h"
#include "engine/io/cached_file.h"
#include "engine/io/memory_file.h"
#include "tests/containers/reader_run.h"
#include "tests/support/checked_document.h"
#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/le_append.h"

namespace zurn::containers::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zurn::test::Append16;
using zurn::test::Append32;
using zurn::test::CompoundBuilder;

// Joins the parts in order into one vector.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(CompoundStreams, ListsStreamsWithTheirPathsAndReadsThemWhole) {
  CompoundBuilder b;
  // 5000 bytes is above the compound format's 4096-byte mini-stream cutoff, while "short" is below
  // it, so both kinds of storage are listed and read.
  b.AddStream("ObjectPool/_1234/\x01Ole10Native", std::vector<uint8_t>(5000, 0x41));
  b.AddStream("WordDocument", Bytes("short"));
  MemoryFile file(b.Build());
  CompoundStreams streams(file);
  ASSERT_TRUE(streams.opened());
  std::vector<std::string> paths;
  for (const auto& s : streams.streams()) paths.push_back(s.path);
  EXPECT_THAT(paths, ::testing::UnorderedElementsAre("ObjectPool/_1234/\x01Ole10Native", "WordDocument"));
  std::vector<uint8_t> out;
  for (const auto& s : streams.streams()) {
    // SIZE_MAX puts no cap on the read, so each stream must come back at its full listed size.
    ASSERT_TRUE(streams.Read(s, SIZE_MAX, out)) << s.path;
    EXPECT_EQ(out.size(), s.size);
  }
  // The base name is compared without regard to case: "ole10NATIVE" matches "Ole10Native".
  EXPECT_TRUE(BaseNameIs("ObjectPool/_1234/\x01ole10NATIVE", "\x01Ole10Native"));

  MemoryFile notCompound(Bytes("plain text, no compound file here"));
  EXPECT_FALSE(CompoundStreams(notCompound).opened());
}

TEST(CompoundStreams, ReadAtGivesTheStreamsBytesAlongScatteredChains) {
  std::vector<uint8_t> large(300 * 1024), small(1000);
  // k/251 shifts the pattern so it does not repeat every 256 bytes: byte 0 is 0 while byte 256 is
  // 1793 mod 256 = 1, so a read from the wrong sector shows as a mismatch.
  for (size_t k = 0; k < large.size(); ++k) large[k] = static_cast<uint8_t>(k * 7 + k / 251);
  for (size_t k = 0; k < small.size(); ++k) small[k] = static_cast<uint8_t>(k * 13);
  CompoundBuilder b;
  // Scattered chains put the stream's sectors out of order in the file, so a read must follow the
  // chain rather than read on from the first sector.
  b.SetScatteredChains(true);
  b.AddStream("Large", large);
  b.AddStream("Small", small);  // in the mini-stream
  MemoryFile file(b.Build());
  CompoundStreams streams(file);
  ASSERT_TRUE(streams.opened());
  std::vector<uint8_t> out;
  for (const auto& s : streams.streams()) {
    const std::vector<uint8_t>& want = s.path == "Large" ? large : small;
    const struct {
      uint64_t offset;
      size_t count;
    } reads[] = {{0, 8}, {511, 2}, {500, 70000}, {want.size() - 3, 100}, {want.size(), 4}, {0, SIZE_MAX}};
    for (const auto& r : reads) {
      // The buffer is capped at the stream's size, so a SIZE_MAX count allocates no more; it is
      // then cut to what ReadAt returns.
      out.assign(std::min<size_t>(r.count, want.size()), 0);
      out.resize(streams.ReadAt(s, r.offset, r.count, out.data()));
      const size_t from = std::min<size_t>(r.offset, want.size());
      // Expected bytes: the offset clamped to the size, then the count clamped to what is left;
      // for Small (1000 bytes) at 997 with count 100 that is 3 bytes.
      const size_t n = std::min<size_t>(r.count, want.size() - from);
      EXPECT_EQ(out, std::vector<uint8_t>(want.begin() + from, want.begin() + from + n))
          << s.path << " at " << r.offset << " count " << r.count;
    }
  }
}

// A stream whose every byte tells where it is.
std::vector<uint8_t> Numbered(size_t size) {
  // Same pattern as in the ReadAt test: no period of 256, so misplaced bytes show.
  std::vector<uint8_t> bytes(size);
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 7 + k / 251);
  return bytes;
}

// Whether `view` lies within `memory`.
bool Inside(std::span<const uint8_t> view, const std::vector<uint8_t>& memory) {
  // An empty view never counts as inside, so a test cannot pass on a view that gives nothing.
  return !view.empty() && view.data() >= memory.data() && view.data() + view.size() <= memory.data() + memory.size();
}

TEST(CompoundStreams, InPlaceGivesRunsOfAdjacentSectorsFromTheFilesMemoryAndNothingElse) {
  const std::vector<uint8_t> large = Numbered(40 * 1024);
  for (const bool scattered : {false, true}) {
    CompoundBuilder b;
    b.SetScatteredChains(scattered);
    b.AddStream("Large", large);
    b.AddStream("Small", Numbered(1000));  // in the mini-stream
    MemoryFile file(b.Build());
    CompoundStreams streams(file);
    ASSERT_TRUE(streams.opened());
    const CompoundStream s = streams.StreamsNamed({"Large"}).at(0);
    // Offsets at the start, the last byte of the first sector, the first byte of the second, the
    // middle and the stream's last byte.
    for (const uint64_t offset : {uint64_t{0}, uint64_t{511}, uint64_t{512}, uint64_t{5000}, large.size() - 1}) {
      const std::span<const uint8_t> view = streams.InPlace(s, offset);
      // Adjacent sectors run to the stream's end; a scattered chain's to the sector's.
      const size_t rest = large.size() - offset;
      // At offset 5000 a scattered chain gives 512 - 5000 % 512 = 120 bytes, while adjacent
      // sectors give all 40960 - 5000 = 35960 left.
      const size_t want = scattered ? std::min<size_t>(512 - offset % 512, rest) : rest;
      ASSERT_EQ(view.size(), want) << scattered << " at " << offset;
      // The view must point into the file's own memory rather than a copy.
      EXPECT_TRUE(Inside(view, file.bytes()));
      EXPECT_TRUE(std::equal(view.begin(), view.end(), large.begin() + static_cast<std::ptrdiff_t>(offset)));
    }
    // No view at the stream's end, and none for a mini-stream stream, whose bytes are never handed
    // out in place.
    EXPECT_TRUE(streams.InPlace(s, large.size()).empty());
    EXPECT_TRUE(streams.InPlace(streams.StreamsNamed({"Small"}).at(0), 0).empty());
  }
}

TEST(CompoundStreams, InPlaceStopsWhereTheFilesMemoryEnds) {
  const std::vector<uint8_t> large = Numbered(40 * 1024);
  CompoundBuilder b;
  b.AddStream("Large", large);
  const std::vector<uint8_t> built = b.Build();
  // File offset of the stream's byte 0, found from the builder's layout.
  const uint64_t first = b.layout().StreamByteOffset(b.layout().Entry("Large"), 0);
  const uint64_t cutAt = first + 20 * 1024 + 100;  // inside a sector

  // A file cut short, and one whose cache holds only its first 16 KiB.
  MemoryFile cut(std::vector<uint8_t>(built.begin(), built.begin() + static_cast<std::ptrdiff_t>(cutAt)));
  MemoryFile whole(built);
  // The cache holds only the file's first 16 KiB in memory.
  CachedFile cache(&whole, CacheLimits{.headBytes = 16 * 1024});
  for (const auto& [what, io, held] : {std::tuple<const char*, FileIO*, uint64_t>{"cut", &cut, cutAt},
                                       {"small head", &cache, uint64_t{16 * 1024}}}) {
    CompoundStreams streams(*io);
    ASSERT_TRUE(streams.opened()) << what;
    const CompoundStream s = streams.StreamsNamed({"Large"}).at(0);
    const std::span<const uint8_t> view = streams.InPlace(s, 0);
    // Not all of the stream, but a good part of what is held, and only bytes held.
    EXPECT_GE(view.size(), (held - first) / 2) << what;
    EXPECT_LE(view.size(), held - first) << what;
    EXPECT_TRUE(std::equal(view.begin(), view.end(), large.begin())) << what;
    // One sector past the held bytes nothing is given.
    EXPECT_TRUE(streams.InPlace(s, held - first + 512).empty()) << what;
  }
}

// The window gives what ReadAt gives, wherever its bytes come from.
TEST(CompoundStreams, AWindowGivesTheStreamsBytesInPlaceOrRead) {
  const std::vector<uint8_t> large = Numbered(40 * 1024);
  const std::vector<uint8_t> small = Numbered(3000);
  enum class Chain { Whole, BackToItsSecondSector, OnPastTheFile };
  struct Variant {
    const char* what;
    bool scattered;
    size_t keep;  // bytes of the built file kept; 0 = all
    size_t head;  // the cache's head; 0 = no cache
    Chain chain;  // of "Large", after its sixth sector
  };
  const Variant variants[] = {{"adjacent", false, 0, 0, Chain::Whole},
                              {"scattered", true, 0, 0, Chain::Whole},
                              {"cut", false, 30 * 1024, 0, Chain::Whole},
                              {"cut and scattered", true, 30 * 1024, 0, Chain::Whole},
                              {"small head", false, 0, 16 * 1024, Chain::Whole},
                              {"cycle", false, 0, 0, Chain::BackToItsSecondSector},
                              {"sector past the file", false, 0, 0, Chain::OnPastTheFile}};
  const struct {
    uint64_t offset;
    size_t count;
  } reads[] = {{0, 4},     {4, 4},    {508, 8},      {1020, 9000},   {20000, 2},    {9000, 1},
               {700, 700}, {39000, 5000}, {40 * 1024 - 4, 4}, {40 * 1024, 4}, {2990, 20}, {0, 64 * 1024}};
  for (const Variant& v : variants) {
    CompoundBuilder b;
    b.SetScatteredChains(v.scattered);
    b.AddStream("Large", large);
    b.AddStream("Small", small);
    std::vector<uint8_t> built = b.Build();
    if (v.keep != 0) built.resize(v.keep);
    const std::vector<int32_t>& chain = b.layout().Entry("Large").chain;
    // Cycle: the chain's sixth sector is made to lead back to its second, after the file is built.
    if (v.chain == Chain::BackToItsSecondSector) b.layout().SetFatEntry(built, chain[5], chain[1]);
    // The sixth sector's next entry points to sector 100000, far past the file's end.
    if (v.chain == Chain::OnPastTheFile) b.layout().SetFatEntry(built, chain[5], 100000);
    MemoryFile memory(built);
    CachedFile cache(&memory, CacheLimits{.headBytes = v.head});
    // The cached file is read only when a head size is set; otherwise the memory file itself.
    FileIO& io = v.head != 0 ? static_cast<FileIO&>(cache) : memory;
    CompoundStreams streams(io);
    // A second reader on its own copy of the same bytes gives the expected answer through ReadAt,
    // so even cut, looped or cached files are checked against the same bytes.
    MemoryFile copyFile(built);
    CompoundStreams copies(copyFile);
    ASSERT_TRUE(streams.opened()) << v.what;
    for (const std::string_view name : {"Large", "Small"}) {
      const CompoundStream s = streams.StreamsNamed({name}).at(0);
      StreamWindow window(streams, s);
      for (const auto& r : reads) {
        // 64 KiB is the largest count in reads, so the buffer never needs more.
        std::vector<uint8_t> want(std::min<size_t>(r.count, 64 * 1024));
        want.resize(copies.ReadAt(s, r.offset, r.count, want.data()));
        const std::span<const uint8_t> got = window.At(r.offset, r.count);
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), want)
            << v.what << " " << name << " at " << r.offset << " count " << r.count;
        // Only on an intact file does ReadAt also have to give exactly min(count, rest) bytes.
        if (v.keep == 0 && v.chain == Chain::Whole) {
          const std::vector<uint8_t>& stream = name == "Large" ? large : small;
          const uint64_t rest = stream.size() - std::min<uint64_t>(r.offset, stream.size());
          EXPECT_EQ(want.size(), std::min<uint64_t>(r.count, rest));
        }
      }
    }
  }
}

// Overwrites unit `k` of the name of the built entry `path`.
void SetNameUnit(std::vector<uint8_t>& file, const CompoundBuilder& b, const std::string& path, size_t k,
                 uint16_t unit) {
  // Directory names are 16-bit units, so unit k starts 2k bytes into the entry; it is written low
  // byte first.
  const uint64_t at = b.layout().DirEntryOffset(b.layout().Entry(path).index) + 2 * k;
  file[at] = static_cast<uint8_t>(unit);
  file[at + 1] = static_cast<uint8_t>(unit >> 8);
}

TEST(CompoundStreams, StreamsNamedAreTheListedStreamsOfThoseNamesWithTheirPaths) {
  std::string deep, tooDeep;
  // deep has kMaxDepth - 1 storages, so its Book sits at the deepest listed level; tooDeep has one
  // more, and its Book must not appear.
  for (size_t k = 0; k < CompoundStreams::kMaxDepth - 1; ++k) deep += "D/";
  for (size_t k = 0; k < CompoundStreams::kMaxDepth; ++k) tooDeep += "E/";
  // A directory past the size whose listing is sure to be whole is looked
  // through the listing itself; the answers must not differ.
  for (const uint32_t directorySectors : {0u, 1400u}) {
    CompoundBuilder b;
    b.SetMinDirectorySectors(directorySectors);
    for (const char* path : {"WORKBOOK", "Sheets/Nested/workbook", "Bookx", "Boo", "Cut/Workbook", "Zero/WorkbookZ",
                             "Wide/Workbook", "Workbook/Book", "Empty/Book", "Sla_sh/Book",
                             "ObjectPool/_1/\x01Ole10Native"}) {
      b.AddStream(path, Bytes(std::string("bytes of ") + path));
    }
    b.AddStream(deep + "Book", Bytes("deepest listed"));
    b.AddStream(tooDeep + "Book", Bytes("below the deepest listed"));
    std::vector<uint8_t> file = b.Build();
    // The entry's name-length field follows its name area; the listing goes by that length, so
    // this name shrinks to "Work" and no longer matches.
    const uint64_t cut = b.layout().DirEntryOffset(b.layout().Entry("Cut/Workbook").index) + kDirEntryNameLength;
    file[cut] = 10;  // "Work" and its terminator
    // Unit 8 of "WorkbookZ" becomes a terminator, so the name reads "Workbook" and the stream is
    // listed as Zero/Workbook.
    SetNameUnit(file, b, "Zero/WorkbookZ", 8, 0);
    // A non-ASCII unit in place of the 'o' means this Workbook no longer matches.
    SetNameUnit(file, b, "Wide/Workbook", 1, 0x00F6);
    // The storage's name becomes empty, so its stream is listed as plain "Book".
    SetNameUnit(file, b, "Empty", 0, 0);
    // A '/' replaces the '_'; the listing shows it as '_', so the path stays Sla_sh/Book.
    SetNameUnit(file, b, "Sla_sh", 3, '/');

    // One set of names matching many streams, one matching one, and one matching none.
    for (const std::initializer_list<std::string_view> names :
         {std::initializer_list<std::string_view>{"Workbook", "Book"}, {"\x01Ole10Native"}, {"PowerPoint Document"}}) {
      MemoryFile listedFile(file), namedFile(file);
      CompoundStreams listed(listedFile), named(namedFile);
      std::vector<std::tuple<std::string, int32_t, uint32_t>> want, got;
      for (const CompoundStream& s : listed.streams()) {
        // The expected answer is the full listing filtered by base name, against which
        // StreamsNamed is compared.
        if (std::any_of(names.begin(), names.end(), [&](std::string_view n) { return BaseNameIs(s.path, n); })) {
          want.emplace_back(s.path, s.start, s.size);
        }
      }
      for (const CompoundStream& s : named.StreamsNamed(names)) got.emplace_back(s.path, s.start, s.size);
      EXPECT_EQ(got, want) << *names.begin() << " in a directory of " << directorySectors << " sectors";
      if (*names.begin() == "Workbook") {
        std::vector<std::string> paths;
        for (const auto& [path, start, size] : got) paths.push_back(path);
        // Bookx, Boo, Cut/Work and the Wide name do not match, and tooDeep's Book is below the
        // listing; Workbook/Book comes from the Book inside a storage named Workbook.
        EXPECT_THAT(paths, ::testing::UnorderedElementsAre("WORKBOOK", "Sheets/Nested/workbook", "Zero/Workbook",
                                                           "Workbook/Book", "Book", "Sla_sh/Book", deep + "Book"));
      }
    }
  }
}

TEST(CompoundPartReaders, ADirectoryTooLargeToListIsDamagedForEveryReader) {
  // Thousands of streams under storages nested as deep as is listed, each
  // storage named with 31 characters of three bytes in UTF-8: the paths
  // outgrow the listing's bound, whatever names the readers look for.
  std::string storages;
  // kMaxDepth - 1 storages of 31 'A' each, as deep as the listing goes.
  for (size_t k = 0; k + 1 < CompoundStreams::kMaxDepth; ++k) storages += std::string(31, 'A') + "/";
  CompoundBuilder b;
  // 6000 empty streams, whose names alone make the paths grow.
  for (size_t k = 0; k < 6000; ++k) b.AddStream(storages + "S" + std::to_string(k), {});
  std::vector<uint8_t> file = b.Build();
  for (const BuiltEntry& e : b.layout().entries) {
    if (!e.isStorage || e.path.empty()) continue;
    // Storage names are rewritten in the built file, unit by unit, after the build.
    for (size_t unit = 0; unit < 31; ++unit) SetNameUnit(file, b, e.path, unit, 0x4E00);
  }
  for (const char* kind : {"packager", "msg", "powerpoint", "excel4"}) {
    const ReaderRun run = RunReader(kind, file);
    EXPECT_EQ(run.outcome.status, ReadStatus::Damaged) << kind;
    EXPECT_THAT(run.outcome.reason, HasSubstr("too large to list")) << kind;
  }
}

TEST(PackagerReader, HandsOverThePackagedDocumentUnderItsStreamPath) {
  const std::vector<uint8_t> inner = SmallCompound("PACKAGED-MACRO");
  CompoundBuilder b;
  b.AddStream("WordDocument", Bytes("text"));
  b.AddStream("ObjectPool/_1234/\x01Ole10Native", Ole10NativeStream(PackageNative("invoice.doc", inner)));
  // A picture in a package and a non-package object's image data are no documents.
  b.AddStream("ObjectPool/_99/\x01Ole10Native", Ole10NativeStream(PackageNative("a.png", Bytes("\x89PNG...."))));
  b.AddStream("ObjectPool/_7/\x01Ole10Native", Ole10NativeStream(Bytes("BM raw bitmap bytes")));
  // A native stream that is an embedded compound file without a package.
  b.AddStream("ObjectPool/_8/\x01Ole10Native", Ole10NativeStream(inner));
  const ReaderRun run = RunReader("packager", b.Build());
  EXPECT_EQ(run.outcome.status, ReadStatus::Done) << run.outcome.reason;
  // Names are the streams' paths, not the packaged file name; the packaged picture and the bare
  // bitmap are left out.
  ASSERT_THAT(run.Names(), ::testing::UnorderedElementsAre("ObjectPool/_1234/\x01Ole10Native",
                                                           "ObjectPool/_8/\x01Ole10Native"));
  for (const auto& d : run.documents) EXPECT_EQ(d.bytes, inner) << d.name;
}

TEST(PackagerReader, ShortOrLyingStreamsAreDamagedNotFatal) {
  const std::vector<uint8_t> inner = SmallCompound("X");
  std::vector<uint8_t> native = PackageNative("a.doc", inner);
  CompoundBuilder b;
  // One byte, too short for a size field.
  b.AddStream("A/\x01Ole10Native", Bytes("\x01"));  // no size field
  std::vector<uint8_t> lying = Ole10NativeStream(native);
  lying[0] = 0xFF, lying[1] = 0xFF, lying[2] = 0xFF, lying[3] = 0x7F;  // size beyond the stream
  b.AddStream("B/\x01Ole10Native", lying);
  const ReaderRun run = RunReader("packager", b.Build());
  EXPECT_EQ(run.outcome.status, ReadStatus::Damaged);
  // The run is damaged, yet the document inside B still comes out whole.
  ASSERT_THAT(run.Names(), ElementsAre("B/\x01Ole10Native"));
  EXPECT_EQ(run.documents[0].bytes, inner);
}

// Widens each byte to one 16-bit unit and adds a zero unit; fit only for ASCII text.
std::vector<uint8_t> Utf16(const std::string& s) {
  std::vector<uint8_t> v;
  for (char c : s) Append16(v, static_cast<uint8_t>(c));
  Append16(v, 0);
  return v;
}

TEST(OutlookMsgReader, AttachmentsAreNamedByTheirStorageAndFileNameAtAnyDepth) {
  const std::vector<uint8_t> doc = SmallCompound("ATTACHED");
  const std::string a0 = "__attach_version1.0_#00000000";
  const std::string a1 = "__attach_version1.0_#00000001";
  // An attachment inside a message that is itself inside attachment #1.
  const std::string nested = a1 + "/__substg1.0_3701000D/__attach_version1.0_#00000000";
  CompoundBuilder b;
  b.AddStream("__substg1.0_0037001F", Utf16("Subject"));
  b.AddStream(a0 + "/__substg1.0_37010102", doc);
  b.AddStream(a0 + "/__substg1.0_3707001F", Utf16("in/voice.doc"));
  // Both file-name streams are present; the name taken is in/voice.doc from the first, with its
  // '/' turned to '_'.
  b.AddStream(a0 + "/__substg1.0_3704001F", Utf16("INVOIC~1.DOC"));
  b.AddStream(a1 + "/__substg1.0_37010102", Bytes("GIF89a picture"));  // not a document: not read
  b.AddStream(nested + "/__substg1.0_37010102", doc);                     // a message in a message
  // This file name is stored in 8-bit bytes rather than 16-bit units, and is still used.
  b.AddStream(nested + "/__substg1.0_3704001E", Bytes("deep.doc"));
  const ReaderRun run = RunReader("msg", b.Build());
  EXPECT_EQ(run.outcome.status, ReadStatus::Done) << run.outcome.reason;
  // The picture in attachment #1 is not a document, so only the two documents are named.
  EXPECT_THAT(run.Names(), ElementsAre(a0 + "/in_voice.doc", nested + "/deep.doc"));
  for (const auto& d : run.documents) EXPECT_EQ(d.bytes, doc);
}

TEST(OutlookMsgReader, AttachmentStoragesAreKnownByTheirNamesAsListed) {
  // A '/' in a storage's name is listed as '_', so this one is an
  // attachment's; the prefix is compared exactly, so one in capitals is not.
  const std::vector<uint8_t> doc = SmallCompound("ATTACHED");
  for (const bool capitals : {false, true}) {
    const std::string storage = capitals ? "__ATTACH_version1.0_#00000000" : "__attach_version1.0_#00000000";
    CompoundBuilder b;
    b.AddStream(storage + "/__substg1.0_37010102", doc);
    std::vector<uint8_t> file = b.Build();
    // Unit 0 of the storage's name becomes '/', which the listing shows as '_'; in lower case the
    // name still matches the attachment prefix, in capitals it does not.
    SetNameUnit(file, b, storage, 0, '/');
    const ReaderRun run = RunReader("msg", file);
    EXPECT_EQ(run.outcome.status, ReadStatus::Done) << run.outcome.reason;
    if (capitals) {
      EXPECT_TRUE(run.documents.empty());
    } else {
      // With no file-name stream the document is named by its storage's path alone.
      EXPECT_THAT(run.Names(), ElementsAre(storage));
    }
  }
}

TEST(PowerPointReader, CompressedAndPlainStoragesInAndOutsideContainersAreHandedOver) {
  const std::vector<uint8_t> vba = SmallCompound("PPT-VBA");
  const std::vector<uint8_t> object = SmallCompound("PPT-OBJECT");
  std::vector<uint8_t> stream;
  // A document container with an atom inside, then a compressed VBA storage.
  AppendPptRecord(stream, 0xF, 0, 0x03E8, 8 + 4);
  AppendPptRecord(stream, 0, 0, 0x03E9, 4);
  Append32(stream, 0);
  const std::vector<uint8_t> packed = ZlibCompress(vba);
  AppendPptRecord(stream, 0, 1, 0x1011, static_cast<uint32_t>(4 + packed.size()));
  // The unpacked size comes before the zlib data in the compressed record.
  Append32(stream, static_cast<uint32_t>(vba.size()));
  // 12 bytes back from here is the start of this record: its 8-byte header and the 4-byte size
  // field.
  const size_t compressedAt = stream.size() - 12;
  stream.insert(stream.end(), packed.begin(), packed.end());
  const size_t plainAt = stream.size();
  AppendPptRecord(stream, 0, 0, 0x1011, static_cast<uint32_t>(object.size()));
  stream.insert(stream.end(), object.begin(), object.end());
  CompoundBuilder b;
  b.AddStream("PowerPoint Document", stream);
  b.AddStream("Current User", Bytes("user"));
  const ReaderRun run = RunReader("powerpoint", b.Build());
  EXPECT_EQ(run.outcome.status, ReadStatus::Done) << run.outcome.reason;
  // Each document is named by the offset of its record within the stream.
  EXPECT_THAT(run.Names(), ElementsAre("PowerPoint Document/record@" + std::to_string(compressedAt),
                                       "PowerPoint Document/record@" + std::to_string(plainAt)));
  ASSERT_EQ(run.documents.size(), 2u);
  EXPECT_EQ(run.documents[0].bytes, vba);
  EXPECT_EQ(run.documents[1].bytes, object);
}

TEST(PowerPointReader, AStreamLargerThanAPartIsWalkedNotHeld) {
  // A video's worth of atom, then the VBA storage: the stream is larger
  // than a part may be, the storage is not.
  const std::vector<uint8_t> vba = SmallCompound("PPT-VBA");
  std::vector<uint8_t> stream;
  // 300 KiB of atom data, far more than the 64 KiB part limit, which the reader must step over
  // rather than load.
  AppendPptRecord(stream, 0, 0, 0x1000, 300 * 1024);
  stream.resize(stream.size() + 300 * 1024, 0x42);
  const size_t at = stream.size();
  AppendPptRecord(stream, 0, 0, 0x1011, static_cast<uint32_t>(vba.size()));
  stream.insert(stream.end(), vba.begin(), vba.end());
  CompoundBuilder b;
  b.SetScatteredChains(true);
  b.AddStream("PowerPoint Document", stream);
  ContainerLimits limits;
  // Below the stream's size but above the storage's, so only the storage may be held as a part.
  limits.maxBytesPerPart = 64 * 1024;
  const ReaderRun run = RunReader("powerpoint", b.Build(), limits);
  EXPECT_EQ(run.outcome.status, ReadStatus::Done) << run.outcome.reason;
  ASSERT_THAT(run.Names(), ElementsAre("PowerPoint Document/record@" + std::to_string(at)));
  EXPECT_EQ(run.documents[0].bytes, vba);
}

TEST(PowerPointReader, BrokenRecordsBombsAndEncryptionEachSayWhy) {
  const std::vector<uint8_t> vba = SmallCompound("PPT-VBA");
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    bool encrypted;
    ContainerLimits limits;
    ReadStatus status;
    const char* reason;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> s;
    // The header claims 1000 bytes and none follow.
    AppendPptRecord(s, 0, 0, 0x1011, 1000);  // runs past the end
    cases.push_back({"record past the end", s, false, {}, ReadStatus::Damaged, "runs past"});
  }
  {
    std::vector<uint8_t> s;
    std::vector<uint8_t> packed = ZlibCompress(vba);
    // Only the first half of the compressed data stays.
    packed.resize(packed.size() / 2);
    AppendPptRecord(s, 0, 1, 0x1011, static_cast<uint32_t>(4 + packed.size()));
    Append32(s, static_cast<uint32_t>(vba.size()));
    s.insert(s.end(), packed.begin(), packed.end());
    cases.push_back({"cut zlib", s, false, {}, ReadStatus::Damaged, "cut short"});
  }
  {
    std::vector<uint8_t> s;
    // 8 MiB of zeros compress far beyond the ratio of 100 set below.
    const std::vector<uint8_t> zeros(8u << 20, 0);
    const std::vector<uint8_t> packed = ZlibCompress(zeros);
    AppendPptRecord(s, 0, 1, 0x1011, static_cast<uint32_t>(4 + packed.size()));
    Append32(s, static_cast<uint32_t>(zeros.size()));
    s.insert(s.end(), packed.begin(), packed.end());
    ContainerLimits limits;
    limits.maxRatio = 100;
    cases.push_back({"zlib bomb", s, false, limits, ReadStatus::OverLimit, "times its stored size"});
  }
  cases.push_back({"encrypted", {}, true, {}, ReadStatus::Encrypted, "encrypted"});
  for (const Case& c : cases) {
    CompoundBuilder b;
    b.AddStream("PowerPoint Document", c.stream);
    // The stream named EncryptedSummary marks the file as encrypted; the PowerPoint stream is
    // empty.
    if (c.encrypted) b.AddStream("EncryptedSummary", Bytes("x"));
    const ReaderRun run = RunReader("powerpoint", b.Build(), c.limits);
    EXPECT_EQ(run.outcome.status, c.status) << c.what;
    EXPECT_THAT(run.outcome.reason, HasSubstr(c.reason)) << c.what;
  }
}

struct Workbook {
  std::vector<uint8_t> stream;
  std::vector<std::vector<uint8_t>> macroSheets;  // the bytes each macro sheet should give
};

// Globals with three BoundSheets (a worksheet, a visible and a very hidden
// macro sheet), then the three substreams; the second macro sheet holds a
// chart's BOF/EOF pair inside it.
Workbook BuildWorkbook(uint16_t version) {
  const bool biff8 = version == 0x0600;
  // Builds one substream: BOF, a formula record, optionally a nested BOF/EOF pair, then its own
  // EOF.
  auto sheet = [&](uint16_t bofType, bool nested) {
    zurn::test::BiffStream s;
    s.Record(zurn::test::kBiffBof, BofData(version, bofType));
    s.Record(0x0006, Bytes("=EXEC(\"calc\")"));  // a formula record's worth of macro bytes
    // The expected bytes of this sheet include the nested pair, so the reader must not stop at the
    // first EOF it meets.
    if (nested) s.Record(zurn::test::kBiffBof, BofData(version, 0x0020)).Record(0x1002, 4).Eof();
    s.Eof();
    return s.bytes();
  };
  const std::vector<uint8_t> work = sheet(0x0010, false), macro1 = sheet(0x0040, false), macro2 = sheet(0x0040, true);
  // Globals: BOF, three BoundSheets, EOF; lengths are known before positions.
  auto globals = [&](uint32_t a, uint32_t b, uint32_t c) {
    zurn::test::BiffStream g;
    g.Record(zurn::test::kBiffBof, BofData(version, 0x0005));
    g.Record(0x0085, BoundSheetData(a, 0, 0, "Sheet1", biff8));
    g.Record(0x0085, BoundSheetData(b, 0, 1, "Macro1", biff8));
    g.Record(0x0085, BoundSheetData(c, 2, 1, "Auto/Open", biff8));
    g.Eof();
    return g.bytes();
  };
  // The offsets are fixed-width fields, so a build with zeros has the same length as the real one.
  const size_t head = globals(0, 0, 0).size();
  const uint32_t a = static_cast<uint32_t>(head), b = a + static_cast<uint32_t>(work.size()),
                 c = b + static_cast<uint32_t>(macro1.size());
  Workbook w;
  w.stream = Cat({globals(a, b, c), work, macro1, macro2});
  w.macroSheets = {macro1, macro2};
  return w;
}

TEST(Excel4MacroReader, MacroSheetsOfBiff8AndBiff5AreHandedOverAsMacroCodeHiddenOrNot) {
  for (const auto& [version, stream] : {std::pair<uint16_t, const char*>{0x0600, "Workbook"}, {0x0500, "Book"}}) {
    const Workbook w = BuildWorkbook(version);
    CompoundBuilder b;
    b.AddStream(stream, w.stream);
    const ReaderRun run = RunReader("excel4", b.Build());
    EXPECT_EQ(run.outcome.status, ReadStatus::Done) << stream << ": " << run.outcome.reason;
    // Names are the stream's name and the sheet's, with the '/' in "Auto/Open" listed as '_'.
    EXPECT_THAT(run.Names(), ElementsAre(std::string(stream) + "/Macro1", std::string(stream) + "/Auto_Open"));
    ASSERT_EQ(run.documents.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      // Macro sheets are marked as macro code.
      EXPECT_TRUE(run.documents[k].macroCode);
      EXPECT_EQ(run.documents[k].bytes, w.macroSheets[k]) << stream << " sheet " << k;
    }
  }
}

TEST(Excel4MacroReader, AWorkbookLargerThanAPartIsWalkedNotHeld) {
  // A big worksheet before the macro sheet; only the macro sheet is a part.
  const Workbook w = BuildWorkbook(0x0600);
  std::vector<uint8_t> stream = w.stream;
  zurn::test::BiffStream tail;
  tail.Record(zurn::test::kBiffBof, BofData(0x0600, 0x0010));
  // 100 records of 3000 bytes make a worksheet of about 300 KB, far above the 64 KiB part limit.
  for (int k = 0; k < 100; ++k) tail.Record(0x0203, 3000);
  tail.Eof();
  stream.insert(stream.end(), tail.bytes().begin(), tail.bytes().end());
  CompoundBuilder b;
  b.SetScatteredChains(true);
  b.AddStream("Workbook", stream);
  ContainerLimits limits;
  limits.maxBytesPerPart = 64 * 1024;
  const ReaderRun run = RunReader("excel4", b.Build(), limits);
  EXPECT_EQ(run.outcome.status, ReadStatus::Done) << run.outcome.reason;
  ASSERT_EQ(run.documents.size(), 2u);
  // The sheet with the nested chart comes out whole even though the stream is scattered and larger
  // than a part.
  EXPECT_EQ(run.documents[1].bytes, w.macroSheets[1]);
}

TEST(Excel4MacroReader, CutSheetsEncryptedWorkbooksAndRepeatedSheetsAreBounded) {
  Workbook w = BuildWorkbook(0x0600);
  std::vector<uint8_t> cut(w.stream.begin(), w.stream.end() - 4);  // the last EOF is gone
  CompoundBuilder b;
  b.AddStream("Workbook", cut);
  ReaderRun run = RunReader("excel4", b.Build());
  EXPECT_EQ(run.outcome.status, ReadStatus::Damaged);
  // The reason names the sheet that was cut.
  EXPECT_THAT(run.outcome.reason, HasSubstr("Auto_Open"));
  // Both macro sheets are still handed over, the second without its EOF.
  EXPECT_EQ(run.documents.size(), 2u);  // the cut sheet is still searched

  // A FilePass record in the globals: the sheets' bytes are encrypted.
  zurn::test::BiffStream g;
  // The FilePass record sits right after the globals' BOF.
  g.Record(zurn::test::kBiffBof, BofData(0x0600, 5)).Record(0x002F, 6).Eof();
  CompoundBuilder e;
  e.AddStream("Workbook", g.bytes());
  EXPECT_EQ(RunReader("excel4", e.Build()).outcome.status, ReadStatus::Encrypted);

  // Thousands of BoundSheets naming one macro sheet give it once.
  zurn::test::BiffStream many;
  many.Record(zurn::test::kBiffBof, BofData(0x0600, 5));
  const size_t records = 3000;
  // BOF record of 20 bytes, 3000 BoundSheets of a 4-byte header and 9 bytes each, then a 4-byte
  // EOF: 20 + 39000 + 4 = 39024.
  const uint32_t sheetAt = static_cast<uint32_t>(20 + records * (4 + 9) + 4);  // BOF, BoundSheets, EOF
  for (size_t k = 0; k < records; ++k) many.Record(0x0085, BoundSheetData(sheetAt, 0, 1, "M", true));
  many.Eof();
  // Checks the computed offset against the bytes actually written.
  ASSERT_EQ(many.size(), sheetAt);
  many.Record(zurn::test::kBiffBof, BofData(0x0600, 0x40)).Eof();
  CompoundBuilder m;
  m.AddStream("Workbook", many.bytes());
  run = RunReader("excel4", m.Build());
  EXPECT_EQ(run.outcome.status, ReadStatus::Done);
  // Every BoundSheet points at the same offset, and that macro sheet is given once.
  EXPECT_EQ(run.documents.size(), 1u);

  // Worksheets pointing into a long run of records without an EOF: only
  // macro sheets are walked to their end, so this takes no time.
  zurn::test::BiffStream wide;
  wide.Record(zurn::test::kBiffBof, BofData(0x0600, 5));
  const size_t sheets = 20000;
  // Each worksheet points at a different 4-byte record in the run that follows the globals.
  const size_t recordsAt = 20 + sheets * (4 + 9) + 4;
  for (size_t k = 0; k < sheets; ++k) {
    wide.Record(0x0085, BoundSheetData(static_cast<uint32_t>(recordsAt + 4 * k), 0, 0, "W", true));
  }
  wide.Eof();
  // 300000 empty BOF records with no EOF anywhere after them.
  for (size_t k = 0; k < 300000; ++k) wide.Record(zurn::test::kBiffBof, std::vector<uint8_t>{});
  CompoundBuilder wideFile;
  wideFile.AddStream("Workbook", wide.bytes());
  run = RunReader("excel4", wideFile.Build());
  EXPECT_EQ(run.outcome.status, ReadStatus::Done);
  // Worksheets are not handed over, so nothing comes out.
  EXPECT_TRUE(run.documents.empty());
}

// A "Workbook" stream that does not start with a BOF record is no workbook
// Excel opens: it lists no sheet, so no macro sheet of it can run. The reader
// hands nothing over and the document check's verdict on the file stands.
TEST(Excel4MacroReader, AStreamWithoutABofListsNoSheetAndLeavesTheVerdictToTheDocumentCheck) {
  Workbook w = BuildWorkbook(0x0600);
  std::vector<uint8_t> shifted{0x3D, 0x00, 0x02, 0x00, 0x01, 0x02};  // a record before the BOF
  shifted.insert(shifted.end(), w.stream.begin(), w.stream.end());
  // An empty stream, a two-byte stream and the shifted workbook.
  for (const std::vector<uint8_t>& stream : {Bytes(""), Bytes("\x09\x08"), shifted}) {
    CompoundBuilder b;
    b.AddStream("Workbook", stream);
    const std::vector<uint8_t> file = b.Build();
    const ReaderRun run = RunReader("excel4", file);
    EXPECT_EQ(run.outcome.status, ReadStatus::Done) << run.outcome.reason;
    EXPECT_TRUE(run.documents.empty());

    // The verdict of the document check alone, for comparison with the check that also runs the
    // container readers.
    zurn::test::CheckedDocument alone(file, zurn::test::SeededSignature(7), "Test.X");
    const CheckResult verdict = alone.Check();
    zurn::test::CheckedDocument whole(file, zurn::test::SeededSignature(7), "Test.X");
    // Cleared first so the result must be set by the check itself.
    whole.ctx.result = CheckResult::NotChecked;
    CheckWithContainers(whole.ctx, &CheckDocumentWithProjects);
    EXPECT_EQ(whole.ctx.result, verdict) << whole.ctx.notCheckedReason;
    // The file must have a verdict, not be left unchecked.
    EXPECT_NE(whole.ctx.result, CheckResult::NotChecked);
  }
}

TEST(CompoundPartReaders, EveryReaderStopsWhenAskedAndOnThePartLimit) {
  const std::vector<uint8_t> inner = SmallCompound("X");
  CompoundBuilder b;
  for (int k = 0; k < 3; ++k) {
    // Three packaged objects and three attachments: each reader finds three documents.
    b.AddStream("O" + std::to_string(k) + "/\x01Ole10Native", Ole10NativeStream(inner));
    b.AddStream("__attach_version1.0_#0000000" + std::to_string(k) + "/__substg1.0_37010102", inner);
  }
  const std::vector<uint8_t> file = b.Build();
  ContainerLimits two;
  two.maxPartsPerContainer = 2;
  for (const char* kind : {"packager", "msg"}) {
    // The run's visitor stops after one document.
    const ReaderRun stopped = RunReaderStopping(kind, file, 1);
    EXPECT_EQ(stopped.outcome.status, ReadStatus::Stopped) << kind;
    EXPECT_EQ(stopped.documents.size(), 1u) << kind;
    // Two documents come out before the third passes the limit of two parts.
    const ReaderRun limited = RunReader(kind, file, two);
    EXPECT_EQ(limited.outcome.status, ReadStatus::OverLimit) << kind;
    EXPECT_THAT(limited.outcome.reason, HasSubstr("more than 2 parts")) << kind;
    EXPECT_EQ(limited.documents.size(), 2u) << kind;
  }
  // A compound file whose tables cannot be read holds nothing to hand over;
  // the document check's own verdict on it (the whole-file pass) stands.
  for (const char* kind : {"packager", "msg", "powerpoint", "excel4"}) {
    const ReaderRun run = RunReader(kind, Bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 and nothing more"));
    // Done rather than Damaged: the reader hands nothing over and the verdict stays with the
    // document check.
    EXPECT_EQ(run.outcome.status, ReadStatus::Done) << kind;
    EXPECT_TRUE(run.documents.empty()) << kind;
  }
}

}  // namespace
}  // namespace zurn::containers::test
