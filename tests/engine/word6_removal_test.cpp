/*
 * Exercises the Word6 macro remover and its fallbacks on documents built in memory:
 * RemoveWord6Macro, OverwriteMacroText, FinishRemoval, FindNextFib and the Word97 command-table
 * reset. Treated opens a built document the way the per-file check hands it over, then frees the
 * compound tables. Each Remove first rechecks the whole file, requires Infected, and then removes
 * the macro at the reported index. ExpectChangesOnlyIn maps allowed stream ranges to file offsets
 * and fails on any other changed byte. Later tests confirm cures with the whole-file scan, the
 * cure loop and, when available, olefile.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/check/document_check.h"
#include "engine/word/final_removal.h"
#include "engine/check/removal.h"
#include "engine/cfb/stream_io.h"
#include "engine/word/word6_removal.h"
#include "engine/search/whole_file_scan.h"
#include "engine/word/word6_macro_check.h"
#include "tests/support/cure_loop.h"
#include "tests/support/olefile_listing.h"
#include "tests/support/opened_document.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_records.h"
#include "tests/support/word6_builder.h"

namespace zurn {
namespace {

using test::MakeMacro;
using test::Word6Built;
using test::Word6Document;

// Seed 11 gives a signature distinct from the check tests' one. Every Viral text carries it at
// offset 10.
const auto kSig = test::SeededSignature(11);

// Byte i is 0x20 + 13i mod 90. For example, index 7 gives 0x20 + 91 mod 90 = 0x21.
std::vector<uint8_t> Filler(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(0x20 + (i * 13) % 90);
  return v;
}
std::vector<uint8_t> Viral(size_t n = 80) {
  auto v = Filler(n);
  std::copy(kSig.begin(), kSig.end(), v.begin() + 10);
  return v;
}

// A built document opened as the per-file check hands it to the remover:
// checked fields set, tables released.
struct Treated {
  // The template flag is cleared by default, so removals clear the template bit unless a test
  // resets it. The tables are freed at the end, so the remover must load whatever it needs itself.
  explicit Treated(const Word6Document& d, const char* virus = "Test.Virus")
      : built(test::BuildWord6(d)), doc(built.file) {
    doc.table.records = {test::MakeRecord(kSig, virus)};
    EXPECT_TRUE(doc.Open());
    test::SetCheckedFields(doc.ctx, built, d.word97Fib);
    doc.flags.clearTemplateFlag = 1;
    FreeCompoundTables(doc.ctx);
  }
  const std::vector<uint8_t>& bytes() { return doc.file.bytes(); }
  // The check again, as the per-file check runs it: on the whole file, from
  // its header, with the context the remover then gets.
  CheckResult Recheck() {
    // Reset first, so the result read back is the one CheckDocument produced and not a stale
    // value.
    doc.ctx.result = CheckResult::NotChecked;
    CheckDocument(doc.ctx);
    return doc.ctx.result;
  }
  // Requires an Infected recheck, then removes the macro at the index that recheck left in the
  // context.
  RemovalResult Remove() {
    EXPECT_EQ(Recheck(), CheckResult::Infected);
    return RemoveWord6Macro(doc.ctx, doc.ctx.infectedMacroIndex);
  }
  // Reads the 32-bit value at byte `field` of the document stream as it stands in the current file
  // bytes.
  uint32_t Fib32(uint32_t field) { return LoadU32(built.StreamIn(bytes()).data() + field); }

  // Declared before doc because doc is initialised from built.file. Members are constructed in
  // declaration order, so swapping these two would hand doc an unbuilt file.
  Word6Built built;
  test::OpenedDocument doc;
};

// Every byte that differs lies in one of the stream ranges [from, to).
void ExpectChangesOnlyIn(const Treated& t, const std::vector<uint8_t>& before,
                         std::vector<std::pair<uint32_t, uint32_t>> ranges) {
  const auto& after = t.doc.file.bytes();
  // Removal must never change the file's length; only bytes inside it may differ.
  ASSERT_EQ(after.size(), before.size());
  std::vector<bool> allowed(before.size(), false);
  for (auto [from, to] : ranges) {
    // Each stream offset is mapped on its own, so a range that crosses a sector boundary still
    // marks the right file bytes.
    for (uint32_t p = from; p < to; ++p) allowed[t.built.StreamFileOffset(p)] = true;
  }
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) {
      EXPECT_TRUE(allowed[i]) << "byte " << i << " changed";
    }
  }
}

TEST(RemoveWord6Macro, StubsFirstThenTheInfectedMacro) {
  for (bool mini : {false, true}) {
    SCOPED_TRACE(mini ? "mini-stream" : "regular sectors");
    Word6Document d;
    d.inMini = mini;
    // Stub's 6-byte text is short enough to count as a stub; AutoOpen is infected and stored under
    // key 0x3C.
    d.macros = {MakeMacro("Stub", Filler(6)), MakeMacro("Keep", Filler(50)),
                MakeMacro("AutoOpen", Viral(), 0x3C)};
    // Links AutoOpen to strings[0], so its removal must also drop that string.
    d.macros[2].string1 = 0;
    d.strings = {"descr"};
    Treated t(d);
    const auto before = t.bytes();
    const uint32_t tableEnd = t.built.fcCmds + t.built.lcbCmds;

    // The first call removes only Stub's entry and 8-byte name (4 + 4 characters). The changes
    // stay inside the command table and the length field at 284, and AutoOpen moves from index 2
    // to 1.
    EXPECT_EQ(t.Remove(), RemovalResult::MacroRemoved);
    ExpectChangesOnlyIn(t, before, {{t.built.fcCmds, tableEnd}, {284, 288}});
    EXPECT_EQ(t.Fib32(284), t.built.lcbCmds - 24 - 8);  // the stub's entry and name
    EXPECT_EQ(t.Recheck(), CheckResult::Infected);
    EXPECT_EQ(t.doc.ctx.infectedMacroIndex, 1);

    const auto middle = t.bytes();
    EXPECT_EQ(t.Remove(), RemovalResult::MacroRemoved);
    const uint32_t text = t.built.textOffsets[2];
    // The second call may also change byte 10 of the stream, where bit 0 is the template flag, and
    // the 80 bytes of AutoOpen's text, which are overwritten in place.
    ExpectChangesOnlyIn(t, middle, {{t.built.fcCmds, tableEnd}, {284, 288}, {10, 11}, {text, text + 80}});
    // The text is now the empty macro, still under its key.
    const auto stream = t.built.StreamIn(t.bytes());
    EXPECT_EQ(stream[text] ^ 0x3C, 0x01);
    EXPECT_EQ(stream[text + 7] ^ 0x3C, 'A');
    EXPECT_EQ(stream[text + 79] ^ 0x3C, 0x64);
    // The flag was cleared because Treated set clearTemplateFlag to 1.
    EXPECT_EQ(stream[10] & 1, 0);
    EXPECT_EQ(t.Recheck(), CheckResult::Clean);
    EXPECT_EQ(t.bytes().size(), before.size());
  }
}

TEST(RemoveWord6Macro, CapRemovesTwoMacrosByName) {
  Word6Document d;
  d.macros = {MakeMacro("AutoOpen", Viral()), MakeMacro("toolsmacro", Filler(40)),
              MakeMacro("FileTemplates", Filler(40)), MakeMacro("Other", Filler(40))};
  // With this virus name, the first call removes two of the three clean macros by name and leaves
  // the infected one.
  Treated t(d, "Winword.CAP");
  EXPECT_EQ(t.Remove(), RemovalResult::MacroRemoved);
  EXPECT_EQ(t.Recheck(), CheckResult::Infected);  // the infected macro is untouched
  EXPECT_EQ(t.doc.ctx.infectedMacroIndex, 0);
  std::vector<uint8_t> table(t.Fib32(284));
  const auto stream = t.built.StreamIn(t.bytes());
  std::copy_n(stream.begin() + t.built.fcCmds, table.size(), table.begin());
  // The count at table offset 2 drops from 4 to 2 while the infected macro stays at index 0.
  EXPECT_EQ(LoadU16(table.data() + 2), 2);
  // Next call: neither name is left, so the infected macro goes.
  EXPECT_EQ(t.Remove(), RemovalResult::MacroRemoved);
  EXPECT_EQ(t.Recheck(), CheckResult::Clean);
}

TEST(RemoveWord6Macro, LastMacroOfKind1CutsTheTableAndCuresTheFile) {
  Word6Document d;
  d.macros = {MakeMacro("AutoOpen", Viral())};
  // A copy of the signature outside any macro, for the cure pass to find.
  d.tableTail = std::vector<uint8_t>(kSig.begin(), kSig.end());
  Treated t(d);
  const auto before = t.bytes();
  // Removing the only macro of a kind 1 table disables macros instead of editing the table.
  EXPECT_EQ(t.Remove(), RemovalResult::MacrosDisabled);
  // The table offset becomes two bytes before fcPlcmcr and the length becomes 2. The file size
  // stays the same.
  EXPECT_EQ(t.Fib32(280), t.built.fcPlcmcr - 2);
  EXPECT_EQ(t.Fib32(284), 2u);
  EXPECT_EQ(t.bytes().size(), before.size());
  // Clean here shows the cure pass also altered the signature copy lying outside any macro.
  EXPECT_EQ(ScanWholeFile(t.doc.ctx, false), CheckResult::Clean);
  EXPECT_TRUE(t.doc.ctx.fatSectorList.empty()) << "tables left loaded";
}

TEST(RemoveWord6Macro, LastMacroOfKind2IsAnOrdinaryRemoval) {
  Word6Document d;
  d.kind = 2;
  d.recordsBefore = {0x01, 0x02};
  d.macros = {MakeMacro("AutoOpen", Viral())};
  Treated t(d);
  EXPECT_EQ(t.Remove(), RemovalResult::MacroRemoved);
  // In a kind 2 table the offset field stays at fcCmds. The recheck finds no marked entries and
  // reports NoMacros rather than Clean.
  EXPECT_EQ(t.Fib32(280), t.built.fcCmds);
  EXPECT_EQ(t.Recheck(), CheckResult::NoMacros);
}

TEST(RemoveWord6Macro, Kind3TableIsFoundBySearchAndEdited) {
  Word6Document d;
  d.kind = 3;
  d.recordsBefore = {0x01, 0x07, 0x00, 0x02};
  d.macros = {MakeMacro("Keep", Filler(60)), MakeMacro("AutoOpen", Viral(), 0x17)};
  d.macros[1].string1 = 0;
  d.strings = {"virus"};
  Treated t(d);
  const auto before = t.bytes();
  EXPECT_EQ(t.Remove(), RemovalResult::MacroRemoved);
  EXPECT_EQ(t.doc.ctx.infectedMacroIndex, 1);
  const uint32_t text = t.built.textOffsets[1];
  const uint32_t tableEnd = t.built.fcCmds + t.built.lcbCmds;
  // Only the table, its length field, the flag byte and AutoOpen's 80-byte text may change. The
  // kind 3 table is located by searching after the records placed before it.
  ExpectChangesOnlyIn(t, before, {{t.built.fcCmds, tableEnd}, {284, 288}, {10, 11}, {text, text + 80}});
  // Entry (24), name (4 + 8) and string (1 + 5 + 2) are gone.
  EXPECT_EQ(t.Fib32(284), t.built.lcbCmds - 24 - 12 - 8);
  const auto stream = t.built.StreamIn(t.bytes());
  const uint8_t* table = stream.data() + t.built.fcCmds;
  EXPECT_EQ(table[1], 3);
  // The two bytes before the first entry hold the macro count, now 1. The remaining entry still
  // carries the 0x55 mark and, at entry offset 20, the text offset of Keep.
  EXPECT_EQ(LoadU16(table + t.built.firstEntry - 2), 1);
  EXPECT_EQ(table[t.built.firstEntry], 0x55);
  EXPECT_EQ(LoadU32(table + t.built.firstEntry + 20), t.built.textOffsets[0]);  // Keep stays
  EXPECT_EQ(stream[text] ^ 0x17, 0x01);
  EXPECT_EQ(t.Recheck(), CheckResult::Clean);
}

TEST(RemoveWord6Macro, TemplateBitKeptForTemplates) {
  for (uint8_t clear : {uint8_t{0}, uint8_t{1}}) {
    Word6Document d;
    d.dot = true;
    d.macros = {MakeMacro("A", Filler(40)), MakeMacro("B", Viral())};
    Treated t(d);
    t.doc.flags.clearTemplateFlag = clear;
    EXPECT_EQ(t.Remove(), RemovalResult::MacroRemoved);
    // The bit stays set on a template when clearTemplateFlag is 0 and is cleared when it is 1.
    EXPECT_EQ(t.built.StreamIn(t.bytes())[10] & 1, clear ? 0 : 1);
  }
}

TEST(RemoveWord6Macro, ShortTextIsNotOverwrittenButItsEntryGoes) {
  // An infected 12-byte text is a stub: its entry and name go, its text is
  // left as it stands (the overwrite needs at least 13 bytes).
  const std::array<uint8_t, kSignatureLength> shortSig = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,
                                                          0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC};
  Word6Document d;
  d.macros = {MakeMacro("Big", Filler(40)),
              MakeMacro("Tiny", std::vector<uint8_t>(shortSig.begin(), shortSig.begin() + 12))};
  Treated t(d);
  // Only the short signature is in the table now, so the 12-byte Tiny text is the infected macro.
  t.doc.table.records = {test::MakeRecord(shortSig, "Short")};
  // Even with immediate overwriting requested, a 12-byte text keeps its bytes.
  t.doc.flags.overwriteMacroTextNow = 1;
  const auto before = t.bytes();
  EXPECT_EQ(t.Remove(), RemovalResult::MacroRemoved);
  const uint32_t text = t.built.textOffsets[1];
  ExpectChangesOnlyIn(t, before, {{t.built.fcCmds, t.built.fcCmds + t.built.lcbCmds}, {284, 288}});
  EXPECT_EQ(t.built.StreamIn(t.bytes())[text], 0xB1);
}

TEST(OverwriteMacroText, ShortTextsAreLeftAlone) {
  Word6Document d;
  d.macros = {MakeMacro("A", Filler(40))};
  Treated t(d);
  // Reopened because Treated freed the tables that OverwriteMacroText needs; they are freed again
  // at the end.
  ASSERT_TRUE(t.doc.Open());
  const auto before = t.bytes();
  // -1 means nothing was written. 13 bytes is the first length that is overwritten and returns 0.
  EXPECT_EQ(OverwriteMacroText(t.doc.ctx, t.built.textOffsets[0], 12, 0), -1);
  EXPECT_EQ(t.bytes(), before);
  EXPECT_EQ(OverwriteMacroText(t.doc.ctx, t.built.textOffsets[0], 13, 0), 0);
  ExpectChangesOnlyIn(t, before, {{t.built.textOffsets[0], t.built.textOffsets[0] + 13}});
  // A length past the stream's chain: written up to the chain's end, no further.
  const auto& wd = t.built.WordDocument();
  // File offset just past the last sector of the document stream's chain, using 512-byte sectors.
  const uint64_t end = test::CompoundLayout::SectorOffset(wd.chain.back()) + 512;
  const auto snapshot = t.bytes();
  EXPECT_EQ(OverwriteMacroText(t.doc.ctx, t.built.textOffsets[0], 0x00FFFFFF, 0), -1);
  for (size_t i = 0; i < snapshot.size(); ++i) {
    // Bytes outside the span from the chain's first sector to the end of its last sector must be
    // untouched, even though the requested length reaches far beyond.
    const bool inStream = i >= test::CompoundLayout::SectorOffset(wd.chain.front()) && i < end;
    if (!inStream) {
      EXPECT_EQ(snapshot[i], t.bytes()[i]) << i;
    }
  }
  FreeCompoundTables(t.doc.ctx);
}

TEST(RemoveWord6Macro, WholeFilePassFindsTheFibThroughTheKeptStart) {
  Word6Document d;
  d.macros = {MakeMacro("AutoOpen", Viral())};
  Treated t(d);
  t.doc.ctx.infectedMacroIndex = -1;
  t.doc.ctx.wordDocStart = -1;  // as the whole-file pass leaves it
  // With no macro index and wordDocStart cleared, the call still reaches the FIB. It sets the
  // table length to 2, and the whole-file scan then finds nothing.
  EXPECT_EQ(RemoveWord6Macro(t.doc.ctx, -1), RemovalResult::MacrosDisabled);
  EXPECT_EQ(t.Fib32(284), 2u);
  EXPECT_EQ(ScanWholeFile(t.doc.ctx, false), CheckResult::Clean);
}

TEST(RemoveWord6Macro, TableBeyondTheFileFallsBack) {
  Word6Document d;
  d.macros = {MakeMacro("A", Filler(40)), MakeMacro("B", Viral())};
  Treated t(d);
  // Cut the file inside the command table's sector: the table reads short.
  auto& bytes = t.doc.file.bytes();
  const uint64_t cut = t.built.StreamFileOffset(t.built.fcCmds + 30);
  // The table must begin in the sector that is cut, so its first 30 bytes remain and the rest
  // cannot be read.
  ASSERT_EQ(cut / 512, t.built.StreamFileOffset(t.built.fcCmds) / 512) << "the table must start in the cut sector";
  bytes.resize(cut);
  const auto before = bytes;
  t.doc.ctx.infectedMacroIndex = 1;
  // The short table cannot be edited, so the call falls back to disabling macros through the FIB.
  EXPECT_EQ(RemoveWord6Macro(t.doc.ctx, 1), RemovalResult::MacrosDisabled);
  // Only the FIB fields changed, and the cure pass altered the signature.
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += before[i] != bytes[i];
  // Allows the 8 bytes of the two 32-bit FIB fields at 280 and 284, plus two more bytes.
  EXPECT_LE(changed, 8u + 1u + 1u);
  EXPECT_EQ(LoadU32(bytes.data() + t.built.StreamFileOffset(284)), 2u);
}

TEST(FinishRemoval, NoFibAnywhereIsNotRemovable) {
  MemoryFile file(std::vector<uint8_t>(3000, 0x41));
  VirusTable table;
  FileFlags flags;
  ScanContext ctx(file, table, flags);
  ctx.wordDocStart = -1;
  // A file with no FIB marker cannot be handled, and it is left byte for byte as it was.
  EXPECT_EQ(FinishRemoval(ctx, true), RemovalResult::NotRemovable);
  EXPECT_EQ(file.bytes(), std::vector<uint8_t>(3000, 0x41));
}

TEST(FinishRemoval, SearchesEveryFibWhenNoStartIsKnown) {
  std::vector<uint8_t> bytes(6000, 0);
  // Both markers sit on 16-byte boundaries, and the value at offset 288 differs per FIB. For
  // example, 0x900 is stored at 512 + 288.
  for (uint32_t at : {512u, 4096u}) {
    bytes[at] = 0xDC;
    bytes[at + 1] = 0xA5;
    StoreU32(bytes.data() + at + 288, 0x700 + at);
  }
  // The marker at 2113 is off the boundary, so FindNextFib skips it and goes from 512 straight to
  // 4096.
  bytes[2113] = 0xDC;  // not on a 16-byte boundary
  bytes[2114] = 0xA5;
  MemoryFile file(bytes);
  VirusTable table;
  FileFlags flags;
  ScanContext ctx(file, table, flags);
  ctx.wordDocStart = -1;
  ctx.hasVbaOrWorkbook = 1;
  // -1 starts the search at the beginning, and -1 is returned once no FIB lies after the given
  // one.
  EXPECT_EQ(FindNextFib(ctx, -1), 512);
  EXPECT_EQ(FindNextFib(ctx, 512), 4096);
  EXPECT_EQ(FindNextFib(ctx, 4096), -1);
  EXPECT_EQ(FinishRemoval(ctx, false), RemovalResult::MacrosDisabled);
  for (uint32_t at : {512u, 4096u}) {
    // Each FIB's table offset becomes its value at 288 minus 2, for example 0x900 − 2 = 0x8FE for
    // the FIB at 512, and its length becomes 2.
    EXPECT_EQ(LoadU32(file.bytes().data() + at + 280), 0x700 + at - 2);
    EXPECT_EQ(LoadU32(file.bytes().data() + at + 284), 2u);
  }
}

TEST(ResetWord97Cmds, HidesMacrosStorageOrSaysItFoundNone) {
  for (bool withMacros : {false, true}) {
    SCOPED_TRACE(withMacros);
    Word6Document d;
    d.ident = test::kWord97Ident;
    d.word97Fib = true;
    d.macros = {MakeMacro("A", Filler(40))};
    if (withMacros) d.extraStorages = {"Macros"};
    Treated t(d);
    t.doc.ctx.infectedMacroIndex = -1;
    // Both FIB fields are reset either way. Only a Macros storage turns the result into
    // MacrosDisabled; without one the result is RemovalFailed.
    EXPECT_EQ(FinishRemoval(t.doc.ctx, false),
              withMacros ? RemovalResult::MacrosDisabled : RemovalResult::RemovalFailed);
    EXPECT_EQ(t.Fib32(kFib97FcCmds), t.built.fcPlcmcr - 2);
    EXPECT_EQ(t.Fib32(kFib97FcCmds + 4), 2u);
    if (withMacros) {
      // The first byte of the Macros storage's directory entry is set to 0x40.
      EXPECT_EQ(t.bytes()[t.built.layout.DirEntryOffset(t.built.layout.Entry("Macros").index)], 0x40);
    }
    EXPECT_TRUE(t.doc.ctx.fatSectorList.empty()) << "tables left loaded";
  }
}

TEST(RemoveWord6Macro, CuredDocumentStaysAValidCompoundFile) {
  Word6Document d;
  d.macros = {MakeMacro("Stub", Filler(4)), MakeMacro("AutoOpen", Viral(300), 0x21)};
  Treated t(d);
  // Runs removal and recheck passes until the file is no longer infected. Hitting the pass limit
  // fails the test.
  const test::CureRun run = test::RunCureLoop(t.doc.ctx);
  ASSERT_FALSE(run.hitPassLimit);
  EXPECT_NE(run.finalResult, CheckResult::Infected);
  const test::OlefileListing listing = test::ListWithOlefile(t.bytes());
  if (listing.status == test::kOlefileMissing) GTEST_SKIP() << "/usr/bin/python3 has no olefile";
  EXPECT_EQ(listing.status, 0) << "olefile refused the cured document";
  for (const auto& e : t.built.layout.entries) {
    if (e.isStorage) continue;
    // Every stream that olefile lists must keep the size the builder gave it.
    EXPECT_EQ(listing.SizeOf(e.path), e.size) << e.path;
  }
}

}  // namespace
}  // namespace zurn
