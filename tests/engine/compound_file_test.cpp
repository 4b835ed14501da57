/*
 * Tests the compound-file layer: header parsing, loading the FAT-sector list and the mini-FAT,
 * single chain steps, bounded walks through broken chains, stream reads and wipes, and
 * directory-name comparison. Each file is made with CompoundBuilder, whose layout reports where
 * sectors and chains ended up, and is opened through OpenedDocument, whose context holds the
 * cursors the engine calls read and move. The tests set chainSector, miniChainSector, curStart or
 * curInMini directly before each call. ReadCompoundHeader must run before LoadCompoundTables, or
 * Open() must do both, before any chain step or stream read.
 */
#include "engine/cfb/compound_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/base/byte_order.h"
#include "engine/cfb/stream_io.h"
#include "tests/support/compound_builder.h"
#include "tests/support/opened_document.h"
#include "tests/support/require_corpus.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

using test::CompoundBuilder;
using test::OpenedDocument;
using test::Placement;
using test::SetU32;

// n steps through one walker, as a stream map takes them to reach unit n.
uint8_t Skip(CompoundFile& file, bool mini, int32_t n) {
  // A negative count fails before any walker is made, so it is never taken as zero steps.
  if (n < 0) return kChainFailed;
  // One walker is used for all n steps, so any step bound the walker keeps covers the whole skip:
  // with a cycle, Skip(maxSectors) succeeds and Skip(maxSectors + 1) fails.
  ChainWalker walker(file);
  for (int32_t i = 0; i < n; ++i) {
    // Stops at the first failed step and leaves the context cursor where that step left it.
    if ((mini ? walker.AdvanceMini() : walker.AdvanceFat()) != kChainOk) return kChainFailed;
  }
  return kChainOk;
}

// Byte i is (i * 7 + seed) mod 256, for example 1, 8, 15 for seed 1, so a read from the wrong
// offset or sector shows up as a mismatch.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed);
  return v;
}

// A header the builder wrote for a one-stream file, cut to kCompoundHeaderSize bytes, so every
// field starts out consistent and a case changes only one of them.
std::vector<uint8_t> ValidHeader() {
  CompoundBuilder b;
  b.AddStream("S", Pattern(100));
  auto file = b.Build();
  file.resize(kCompoundHeaderSize);
  return file;
}

TEST(CompoundHeader, ParsesTheFieldsOfAValidHeader) {
  auto bytes = ValidHeader();
  // Offsets 56, 60, 68 and 48 map to miniCutoff, miniFatStart, masterIndexStart and dirStart, as
  // the expectations below confirm.
  SetU32(bytes, 56, 4096);
  SetU32(bytes, 60, 7);
  SetU32(bytes, 68, 9);
  SetU32(bytes, 48, 3);
  CompoundHeader h;
  ASSERT_EQ(ParseCompoundHeader(bytes, h), CheckResult::NotChecked);
  // The count at offset 44 is left as the builder wrote it, and one FAT sector is enough for one
  // 100-byte stream.
  EXPECT_EQ(h.fatSectorCount, 1);
  EXPECT_EQ(h.dirStart, 3);
  EXPECT_EQ(h.miniCutoff, 4096u);
  EXPECT_EQ(h.miniFatStart, 7);
  EXPECT_EQ(h.masterIndexStart, 9);
}

TEST(CompoundHeader, JudgesSignatureCountAndDirectoryStart) {
  struct Case {
    const char* what;
    size_t offset;  // field to overwrite; SIZE_MAX = none
    uint32_t value;
    // Only this many bytes are passed to the parser. Seven bytes end inside the 8-byte signature,
    // and 8 through 75 bytes end after it but before the 76 the parser needs.
    size_t length;  // bytes delivered
    CheckResult expected;
    uint16_t fatSectors;
  };
  // The FAT count is judged by its low 16 bits: 0x10000 reads as 0 and is Damaged, and 65537 reads
  // as 1. The limit is 16000.
  const Case cases[] = {
      {"valid", SIZE_MAX, 0, 76, CheckResult::NotChecked, 1},
      {"signature differs", 4, 0, 76, CheckResult::NotCompound, 0},
      {"shorter than the signature", SIZE_MAX, 0, 7, CheckResult::NotCompound, 0},
      {"signature then cut short", SIZE_MAX, 0, 75, CheckResult::Damaged, 0},
      {"signature only", SIZE_MAX, 0, 8, CheckResult::Damaged, 0},
      {"no FAT sectors", 44, 0, 76, CheckResult::Damaged, 0},
      {"low 16 bits zero", 44, 0x10000, 76, CheckResult::Damaged, 0},
      {"16000 FAT sectors", 44, 16000, 76, CheckResult::NotChecked, 16000},
      {"16001 FAT sectors", 44, 16001, 76, CheckResult::Damaged, 0},
      {"65537 taken as 1", 44, 65537, 76, CheckResult::NotChecked, 1},
      {"negative directory start", 48, 0xFFFFFFFE, 76, CheckResult::Damaged, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = ValidHeader();
    if (c.offset != SIZE_MAX) SetU32(bytes, c.offset, c.value);
    CompoundHeader h;
    // The span holds only c.length bytes, so the parser cannot read past the delivered header even
    // though the vector is longer.
    EXPECT_EQ(ParseCompoundHeader(std::span(bytes.data(), c.length), h), c.expected);
    // fatSectorCount is checked only for accepted headers, since a rejected parse leaves h
    // unspecified.
    if (c.expected == CheckResult::NotChecked) {
      EXPECT_EQ(h.fatSectorCount, c.fatSectors);
    }
  }
}

TEST(CompoundHeader, ReadsFromTheFileAndReportsReadErrors) {
  CompoundBuilder b;
  b.AddStream("S", Pattern(100));
  OpenedDocument doc(b.Build());
  // Reading through the context leaves the file position at 76 and copies the directory and
  // mini-FAT starts into the context.
  ASSERT_EQ(ReadCompoundHeader(doc.ctx), CheckResult::NotChecked);
  EXPECT_EQ(doc.file.Tell(), 76u);
  EXPECT_EQ(doc.ctx.dirStart, b.layout().directorySectors.front());
  EXPECT_EQ(doc.ctx.miniFatStart, b.layout().miniFatSectors.front());

  // The header is read again from offset 0, so FileError comes only from the failing read and not
  // from the position.
  doc.file.Seek(0);
  doc.file.FailReads(true);
  EXPECT_EQ(ReadCompoundHeader(doc.ctx), CheckResult::FileError);

  // The compound-file signature followed by two bytes gets past the signature check but is too
  // short for a header, so the result is Damaged and not NotCompound.
  OpenedDocument tiny(std::vector<uint8_t>{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0});
  EXPECT_EQ(ReadCompoundHeader(tiny.ctx), CheckResult::Damaged);
}

// The FAT-sector list continues past the header's 109 entries in the
// master-index sectors, 127 entries each; the 128th names the next sector.
TEST(CompoundTables, BuildsTheFatSectorListAcrossMasterIndexSectors) {
  // The header holds 109 entries and each master-index sector holds 127, so 109 fits the header,
  // 110 needs one master sector, 236 fills it, 237 needs a second and 400 needs a third.
  for (uint32_t count : {1u, 109u, 110u, 236u, 237u, 400u}) {
    SCOPED_TRACE(count);
    CompoundBuilder b;
    b.SetMinFatSectors(count);
    b.AddStream("Data", Pattern(5000));
    OpenedDocument doc(b.Build());
    ASSERT_TRUE(doc.Open());
    ASSERT_EQ(doc.ctx.fatSectorCount, count);
    // Only the first count entries are compared, because the loaded list may be longer than the
    // FAT sectors in use.
    EXPECT_EQ(std::vector<int32_t>(doc.ctx.fatSectorList.begin(),
                                   doc.ctx.fatSectorList.begin() + count),
              b.layout().fatSectors);
    const auto& data = b.layout().Entry("Data");
    // The stream still reads back whole, which shows the list order matches the FAT order.
    EXPECT_EQ(doc.ReadWhole(data.start, data.size), Pattern(5000));
  }
}

TEST(CompoundTables, FailsWhenTheFatSectorListCannotBeRead) {
  CompoundBuilder b;
  // With 237 FAT sectors the list spans two master-index sectors, so both the link and the second
  // sector can be broken.
  b.SetMinFatSectors(237);
  b.AddStream("Data", Pattern(100));
  auto file = b.Build();

  {  // the master-index chain ends before the list is complete
    auto cut = file;
    // The 128th slot of the first master sector holds the link; setting it to the end marker ends
    // the list at 236 entries, and the loader reports -5.
    SetU32(cut, b.layout().SectorOffset(b.layout().masterIndexSectors[0]) + 127 * 4, 0xFFFFFFFE);
    OpenedDocument doc(cut);
    ASSERT_EQ(ReadCompoundHeader(doc.ctx), CheckResult::NotChecked);
    EXPECT_EQ(LoadCompoundTables(doc.ctx), -5);
  }
  {  // the second master-index sector lies beyond the end of the file
    auto cut = file;
    // The file now ends 2 bytes into the second master-index sector.
    cut.resize(b.layout().SectorOffset(b.layout().masterIndexSectors[1]) + 2);
    OpenedDocument doc(cut);
    ASSERT_EQ(ReadCompoundHeader(doc.ctx), CheckResult::NotChecked);
    EXPECT_EQ(LoadCompoundTables(doc.ctx), -5);
  }
  {
    OpenedDocument doc(file);
    ASSERT_EQ(ReadCompoundHeader(doc.ctx), CheckResult::NotChecked);
    // The header is read before reads start failing, so the -1 comes from the table load alone and
    // is kept apart from the -5 for broken structure.
    doc.file.FailReads(true);
    EXPECT_EQ(LoadCompoundTables(doc.ctx), -1);
  }
}

TEST(CompoundTables, LoadsTheWholeMiniFatUpTo127Sectors) {
  // 127 mini-FAT sectors load and 128 give -5, so the bound lies between them.
  for (uint32_t sectors : {1u, 2u, 127u, 128u}) {
    SCOPED_TRACE(sectors);
    CompoundBuilder b;
    b.SetMinMiniFatSectors(sectors);
    b.AddStream("Small", Pattern(300));
    OpenedDocument doc(b.Build());
    ASSERT_EQ(ReadCompoundHeader(doc.ctx), CheckResult::NotChecked);
    const int16_t loaded = LoadCompoundTables(doc.ctx);
    if (sectors > 127) {
      EXPECT_EQ(loaded, -5);
      continue;
    }
    ASSERT_EQ(loaded, 0);
    // The size counts whole sectors: 2 sectors give 1024 bytes.
    EXPECT_EQ(doc.ctx.miniFatBytes, sectors * 512);
    // The last mini-FAT sector was read too: its entries are free (-1).
    EXPECT_EQ(doc.ctx.miniFat.back(), -1);
    // The 300-byte stream's mini chain starts at unit 0 and goes on to unit 1.
    EXPECT_EQ(doc.ctx.miniFat[0], 1);  // the small stream's chain
  }
}

TEST(CompoundTables, FileWithoutMiniFatHasNoMiniChains) {
  CompoundBuilder b;
  b.AddStream("Big", Pattern(5000));
  OpenedDocument doc(b.Build());
  ASSERT_TRUE(doc.Open());
  EXPECT_EQ(doc.ctx.miniFatStart, -2);
  EXPECT_TRUE(doc.ctx.miniFat.empty());
  EXPECT_EQ(doc.ctx.miniFatBytes, 0);
  // With no mini-FAT loaded, any mini step fails. A skip of zero succeeds only because it takes no
  // step.
  doc.ctx.miniChainSector = 0;
  EXPECT_EQ(AdvanceMiniChain(doc.ctx), kChainFailed);
  EXPECT_EQ(Skip(doc.ctx, true, 0), kChainOk);
  EXPECT_EQ(Skip(doc.ctx, true, 1), kChainFailed);

  // Any negative start is a marker: the header sector is never read as a
  // mini-FAT.
  auto file = b.Build();
  // Offset 60 holds miniFatStart; setting it to -1 checks that a negative value other than -2 also
  // means there is no mini-FAT.
  SetU32(file, 60, 0xFFFFFFFF);
  OpenedDocument freeStart(file);
  ASSERT_TRUE(freeStart.Open());
  EXPECT_TRUE(freeStart.ctx.miniFat.empty());
  EXPECT_EQ(freeStart.ctx.miniFatBytes, 0);
}

TEST(CompoundTables, UnreadableMiniFatIsDamaged) {
  CompoundBuilder b;
  // Scattered chains make the mini-FAT's sectors depend on their FAT links, so one link can send
  // the second sector out of the file.
  b.SetScatteredChains(true);
  b.SetMinMiniFatSectors(2);
  b.AddStream("Small", Pattern(300));
  auto file = b.Build();
  // Point the mini-FAT's second sector beyond the end of the file.
  b.layout().SetFatEntry(file, b.layout().miniFatSectors[0], 5000);
  OpenedDocument doc(file);
  ASSERT_EQ(ReadCompoundHeader(doc.ctx), CheckResult::NotChecked);
  EXPECT_EQ(LoadCompoundTables(doc.ctx), -5);
}

TEST(ChainSteps, FollowAChainToItsEnd) {
  CompoundBuilder b;
  b.SetScatteredChains(true);
  b.AddStream("Big", Pattern(1500), Placement::Regular);
  b.AddStream("Small", Pattern(200));
  OpenedDocument doc(b.Build());
  ASSERT_TRUE(doc.Open());

  const auto& big = b.layout().Entry("Big");
  // The 1500-byte stream takes three 512-byte sectors, so two steps reach chain[2] and the third
  // step meets the end marker.
  doc.ctx.chainSector = big.start;
  EXPECT_EQ(Skip(doc.ctx, false, 2), kChainOk);
  EXPECT_EQ(doc.ctx.chainSector, big.chain[2]);
  EXPECT_EQ(AdvanceFatChain(doc.ctx), kChainFailed);
  EXPECT_EQ(doc.ctx.chainSector, -2);  // the cursor holds the marker
  doc.ctx.chainSector = big.start;
  EXPECT_EQ(Skip(doc.ctx, false, -1), kChainFailed);
  EXPECT_EQ(Skip(doc.ctx, false, 3), kChainFailed);
  // Steps within the FAT sector already held need no file access.
  doc.ctx.chainSector = big.start;
  // The FAT sector holding these entries was loaded by the steps above and is remembered by
  // cachedFatIndex, so the walk works while reads fail.
  doc.file.FailReads(true);
  EXPECT_EQ(Skip(doc.ctx, false, 2), kChainOk);
  // Forgetting the cached FAT sector forces a read, which now fails.
  doc.ctx.cachedFatIndex = -1;
  doc.ctx.chainSector = big.start;
  EXPECT_EQ(AdvanceFatChain(doc.ctx), kChainFailed);
  doc.file.FailReads(false);

  const auto& small = b.layout().Entry("Small");
  // For the 200-byte stream, unit chain[3] is the last one in the mini chain.
  doc.ctx.miniChainSector = small.start;
  EXPECT_EQ(Skip(doc.ctx, true, 3), kChainOk);
  EXPECT_EQ(doc.ctx.miniChainSector, small.chain[3]);
  EXPECT_EQ(AdvanceMiniChain(doc.ctx), kChainFailed);
  EXPECT_EQ(doc.ctx.miniChainSector, -2);

  // Cursors outside the loaded tables fail without reading anything.
  doc.ctx.chainSector = 128 * 1;  // FAT sector 1 does not exist
  EXPECT_EQ(AdvanceFatChain(doc.ctx), kChainFailed);
  // miniFatBytes / 4 is the number of mini-FAT entries, so this cursor is one entry past the last.
  doc.ctx.miniChainSector = static_cast<int32_t>(doc.ctx.miniFatBytes / 4);
  EXPECT_EQ(AdvanceMiniChain(doc.ctx), kChainFailed);
  doc.ctx.miniChainSector = -1;
  EXPECT_EQ(AdvanceMiniChain(doc.ctx), kChainFailed);

  // After the tables are freed, the list is empty and every FAT step fails, even from a valid
  // start.
  FreeCompoundTables(doc.ctx);
  EXPECT_TRUE(doc.ctx.fatSectorList.empty());
  EXPECT_EQ(doc.ctx.miniFatBytes, 0);
  doc.ctx.chainSector = big.start;
  EXPECT_EQ(AdvanceFatChain(doc.ctx), kChainFailed);
}

TEST(ChainSteps, SelfChainedSectorStopsWithTheCursorOnIt) {
  CompoundBuilder b;
  b.AddStream("Big", Pattern(1500), Placement::Regular);
  b.AddStream("Small", Pattern(200));
  auto file = b.Build();
  const auto& big = b.layout().Entry("Big");
  const auto& small = b.layout().Entry("Small");
  // Each stream's second unit is linked to itself. The first step reaches it, and the next step is
  // refused with the cursor still on it.
  b.layout().SetFatEntry(file, big.chain[1], big.chain[1]);
  b.layout().SetMiniFatEntry(file, small.chain[1], small.chain[1]);
  OpenedDocument doc(file);
  ASSERT_TRUE(doc.Open());

  doc.ctx.chainSector = big.start;
  EXPECT_EQ(AdvanceFatChain(doc.ctx), kChainOk);
  EXPECT_EQ(AdvanceFatChain(doc.ctx), kChainFailed);
  EXPECT_EQ(doc.ctx.chainSector, big.chain[1]);

  doc.ctx.miniChainSector = small.start;
  EXPECT_EQ(AdvanceMiniChain(doc.ctx), kChainOk);
  EXPECT_EQ(AdvanceMiniChain(doc.ctx), kChainFailed);
  EXPECT_EQ(doc.ctx.miniChainSector, small.chain[1]);
}

TEST(ChainSteps, FatSectorCutOffByTheEndOfTheFileEmptiesTheCache) {
  CompoundBuilder b;
  b.AddStream("Big", Pattern(1500), Placement::Regular);
  auto file = b.Build();
  // The file is cut 100 bytes into the only FAT sector. Loading still succeeds, because the FAT
  // sectors are read only when a step needs them.
  file.resize(b.layout().SectorOffset(b.layout().fatSectors[0]) + 100);
  OpenedDocument doc(file);
  ASSERT_EQ(ReadCompoundHeader(doc.ctx), CheckResult::NotChecked);
  ASSERT_EQ(LoadCompoundTables(doc.ctx), 0);  // no mini-FAT to read
  doc.ctx.chainSector = b.layout().Entry("Big").start;
  EXPECT_EQ(AdvanceFatChain(doc.ctx), kChainFailed);
  // A failed FAT-sector read clears cachedFatIndex, so the partial sector is not used by later
  // steps.
  EXPECT_EQ(doc.ctx.cachedFatIndex, -1);
}

// A cycle of two sectors never ends a walk by itself: the walks stop once
// they are longer than the file has sectors.
TEST(ChainSteps, TwoSectorCyclesEndAsBrokenChains) {
  CompoundBuilder b;
  // Two directory sectors and two mini-FAT sectors let each of them be made into a two-sector
  // cycle as well.
  b.SetMinDirectorySectors(2);
  b.SetMinMiniFatSectors(2);
  b.AddStream("Big", Pattern(1500), Placement::Regular);
  b.AddStream("Small", Pattern(200));
  auto file = b.Build();
  const auto& layout = b.layout();
  const auto& big = layout.Entry("Big");
  const auto& small = layout.Entry("Small");
  // Each second sector is linked back to the first, so none of these chains reaches an end marker.
  layout.SetFatEntry(file, big.chain[1], big.chain[0]);
  layout.SetMiniFatEntry(file, small.chain[1], small.chain[0]);
  layout.SetFatEntry(file, layout.directorySectors[1], layout.directorySectors[0]);
  layout.SetFatEntry(file, layout.miniFatSectors[1], layout.miniFatSectors[0]);
  OpenedDocument doc(file);
  ASSERT_TRUE(doc.Open());
  // The bound is the file's whole sectors plus one: a 5120-byte file gives 11.
  const uint32_t maxSectors = static_cast<uint32_t>(file.size() / 512 + 1);
  EXPECT_EQ(doc.ctx.maxSectors, maxSectors);
  // The mini-FAT measure ran round its cycle until the bound.
  EXPECT_EQ(doc.ctx.miniFatBytes, (maxSectors + 1) * 512);

  // FAT: a walker-driven loop ends after maxSectors steps; a longer skip
  // fails at once.
  ChainWalker walker(doc.ctx);
  doc.ctx.chainSector = big.start;
  uint32_t steps = 0;
  while (walker.AdvanceFat() == kChainOk && steps < 1000000) ++steps;
  EXPECT_EQ(steps, maxSectors);
  doc.ctx.chainSector = big.start;
  EXPECT_EQ(Skip(doc.ctx, false, static_cast<int32_t>(maxSectors)), kChainOk);
  doc.ctx.chainSector = big.start;
  EXPECT_EQ(Skip(doc.ctx, false, static_cast<int32_t>(maxSectors) + 1), kChainFailed);

  // Mini-FAT: bounded by the mini-FAT's entries.
  const uint32_t miniEntries = doc.ctx.miniFatBytes / 4u;
  ChainWalker miniWalker(doc.ctx);
  doc.ctx.miniChainSector = small.start;
  steps = 0;
  while (miniWalker.AdvanceMini() == kChainOk && steps < 1000000) ++steps;
  EXPECT_EQ(steps, miniEntries);
  doc.ctx.miniChainSector = small.start;
  EXPECT_EQ(Skip(doc.ctx, true, static_cast<int32_t>(miniEntries) + 1), kChainFailed);

  // Directory: reading entry after entry stops once the offset lies more
  // sectors down the chain than the file holds.
  doc.ctx.curInMini = 0;
  doc.ctx.curStart = doc.ctx.dirStart;
  std::array<uint8_t, 128> entry{};
  uint32_t entries = 0;
  // A directory entry is 128 bytes, four to a sector, and each read starts again from dirStart and
  // follows the cycle.
  while (entries < 1000000 && ReadStream(doc.ctx, entries * 128, entry.data(), 128) == 128) {
    ++entries;
  }
  // Reads succeed for maxSectors + 1 sectors of entries, which is 4 * (maxSectors + 1) entries.
  EXPECT_EQ(entries, 4 * (maxSectors + 1));

  // A wipe through the cycle fails and writes only the two sectors of it.
  auto expected = file;
  // Only the two sectors of the cycle are zeroed, once each, before the wipe reports failure.
  for (int i = 0; i < 2; ++i) {
    std::fill_n(expected.begin() + static_cast<long>(layout.SectorOffset(big.chain[i])), 512, 0);
  }
  EXPECT_EQ(WipeStream(doc.ctx, big.start, 1000000), -5);
  EXPECT_EQ(doc.file.bytes(), expected);
}

TEST(EntryNameIs, ExactComparesTheLowByteOfEachUnitCaseSensitively) {
  // Builds a 64-byte name field from up to 32 units, with each character as the low byte and
  // `high` as the high byte.
  auto utf16 = [](const char* s, uint8_t high = 0) {
    std::vector<uint8_t> v(64, 0);
    for (size_t i = 0; s[i] && i < 32; ++i) {
      v[2 * i] = static_cast<uint8_t>(s[i]);
      v[2 * i + 1] = high;
    }
    return v;
  };
  // 32 characters fill the field, so the comparison must stop at the field's end, not at a
  // terminator.
  const std::string full(32, 'A');
  struct Case {
    std::vector<uint8_t> entry;
    const char* name;
    bool expected;
  };
  const Case cases[] = {
      {utf16("Book"), "Book", true},
      {utf16("book"), "Book", false},
      {utf16("Book"), "BOOK", false},
      {utf16("Book"), "Boo", false},
      {utf16("Boo"), "Book", false},
      {utf16(""), "", true},
      {utf16("Book", 0x01), "Book", true},  // the high byte is ignored
      {utf16(full.c_str()), full.c_str(), true},  // no terminator inside the field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EntryNameIs(c.entry, c.name, NameCase::Exact), c.expected);
  }
}

TEST(EntryNameIs, FoldedAndRaisedRulesCompareWholeUnits) {
  auto utf16 = [](std::u16string_view s) {
    std::vector<uint8_t> v(64, 0);
    for (size_t i = 0; i < s.size() && i < 32; ++i) {
      v[2 * i] = static_cast<uint8_t>(s[i] & 0xFF);
      v[2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
    }
    return v;
  };
  struct Case {
    std::u16string entry;
    std::u16string name;
    NameCase how;
    bool expected;
  };
  const Case cases[] = {
      {u"Module1", u"MODULE1", NameCase::Folded, true},
      {u"MODULE1", u"module1", NameCase::Folded, true},
      {u"Module1", u"Module", NameCase::Folded, false},
      {u"Mod\u0131le", u"MODILE", NameCase::Folded, false},  // only ASCII letters fold
      {u"\u0142Book", u"\u0142BOOK", NameCase::Folded, true},
      {u"Module1", u"MODULE1", NameCase::RaisedEntry, true},
      {u"MODULE1", u"module1", NameCase::RaisedEntry, false},  // the name must be in capitals
      {u"Book", u"\u0142Book", NameCase::Exact, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EntryNameIs(utf16(c.entry), c.name, c.how), c.expected);
  }
  // The name ends where the entry declares it does.
  std::vector<uint8_t> entry(128, 0);
  const std::vector<uint8_t> name = utf16(u"VBAX");
  std::copy(name.begin(), name.end(), entry.begin());
  // This byte gives the name length in bytes: 6 bytes are three units, so "VBA" is compared and
  // the X is left out.
  entry[kDirEntryNameLength] = 6;  // three units: the fourth is not part of the name
  EXPECT_TRUE(EntryNameIs(DeclaredName(entry), "vba", NameCase::Folded));
  // Without the declared length, all 64 bytes are compared, and "VBAX" is not "vba".
  EXPECT_FALSE(EntryNameIs(std::span(entry).first(kDirEntryNameBytes), "vba", NameCase::Folded));
}

// Real documents written by office programs: the tables load, the directory
// can be walked, and the main stream begins as its format says.
TEST(CompoundTables, LoadRealDocuments) {
  ZURN_REQUIRE_CORPUS();
  struct Case {
    const char* file;
    const char* stream;
    uint16_t firstWord;  // Word 97 FIB identifier / BIFF8 BOF record
  };
  const Case cases[] = {
      {"word97/poi__SimpleMacro.doc", "WordDocument", 0xA5EC},
      {"excel97/calamine__vba.xls", "Workbook", 0x0809},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto bytes = test::ReadBytes(test::CorpusDir() + "/" + c.file);
    ASSERT_GT(bytes.size(), 512u);
    OpenedDocument doc(bytes);
    ASSERT_TRUE(doc.Open());

    bool found = false;
    std::array<uint8_t, 128> entry{};
    for (uint32_t k = 0; !found; ++k) {
      // The cursor is reset to the directory before each entry, because reading a found stream
      // below moves it.
      doc.ctx.curInMini = 0;
      doc.ctx.curStart = doc.ctx.dirStart;
      // A short read means the directory has ended without the stream.
      if (ReadStream(doc.ctx, k * 128, entry.data(), 128) != 128) break;
      if (!EntryNameIs(std::span(entry.data(), 64), c.stream, NameCase::Exact)) continue;
      found = true;
      const uint32_t size = LoadU32(entry.data() + kDirEntryStreamSize);
      // Streams shorter than the mini cutoff are read through the mini-FAT, and longer ones
      // through the FAT.
      doc.ctx.curInMini = size < doc.ctx.miniCutoff ? 1 : 0;
      doc.ctx.curStart = LoadI32(entry.data() + kDirEntryStart);
      std::array<uint8_t, 2> head{};
      ASSERT_EQ(ReadStream(doc.ctx, 0, head.data(), 2), 2);
      EXPECT_EQ(LoadU16(head.data()), c.firstWord);
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace zurn
