#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/check/removal.h"
#include "engine/search/whole_file_scan.h"
#include "engine/word/word97_macro_check.h"
#include "tests/support/olefile_listing.h"
#include "tests/support/test_records.h"
#include "tests/support/word97_builder.h"

namespace zurn {
namespace {

using test::BuiltWord97;
using test::OpenedDocument;
using test::Word97Document;

const auto kSignature = test::SeededSignature(1997);

Word97Document ThreeMacrosSecondInfected(bool mini, bool dot, bool wordDocInMini = false) {
  auto d = test::ThreeMacroDocument(kSignature, mini, /*scattered=*/true, dot);
  d.wordDocInMini = wordDocInMini;
  return d;
}

// The document after a check that found the second macro infected.
struct Checked {
  explicit Checked(const BuiltWord97& b) : built(b), doc(b.file) {
    doc.table.records.push_back(test::MakeRecord(kSignature, "W97M.Tester"));
  }
  bool Check() {
    return test::OpenWord97(doc, built) && InspectWord97Macros(doc.ctx) == CheckResult::Infected;
  }
  const BuiltWord97& built;
  OpenedDocument doc;
};

// The file as it must look after removing descriptor 1: only the table's new
// length of bytes, lcbCmds, the template bit, the module's units and its
// directory entry change.
std::vector<uint8_t> Expected(const BuiltWord97& b, bool clearTemplate) {
  auto file = b.file;
  const auto& layout = b.layout;
  auto table = b.table.bytes;
  const uint32_t off = b.table.descriptorsOffset;
  StoreU16(table.data() + off, 2);
  table.erase(table.begin() + off + 4 + 24, table.begin() + off + 4 + 48);
  const auto& tableEntry = layout.Entry("1Table");
  for (uint32_t i = 0; i < table.size(); ++i) {
    file[layout.StreamByteOffset(tableEntry, b.fcCmds + i)] = table[i];
  }
  // Written through the stream's own chain, wherever its first bytes lie.
  for (uint32_t i = 0; i < 4; ++i) {
    file[b.FibByteOffset(kFib97LcbCmds + i)] = static_cast<uint8_t>((b.lcbCmds - 24) >> (8 * i));
  }
  if (clearTemplate) file[b.FibByteOffset(kFibFlags)] &= 0xFE;
  const auto& module = layout.Entry("Macros/VBA/MODULE2");
  const uint32_t unit = module.inMini ? 64 : 512;
  for (uint32_t i = 0; i < module.chain.size() * unit; ++i) {
    file[layout.StreamByteOffset(module, i)] = 0;
  }
  const uint64_t entry = layout.DirEntryOffset(module.index);
  StoreU32(file.data() + entry + 116, 0xFFFFFFFFu);
  StoreU32(file.data() + entry + 120, 0);
  return file;
}

TEST(Word97Removal, TakesTheInfectedMacroOutInPlace) {
  struct Case {
    const char* what;
    bool mini;
    bool dot;
    uint8_t clearTemplate;
    bool wordDocInMini = false;
  };
  const Case cases[] = {
      {"table in regular sectors, document", false, true, 1},
      {"table in the mini-stream, document", true, true, 1},
      {"template keeps its bit", false, true, 0},
      // The FIB is changed where the stream lies, never in the regular sector
      // that happens to carry the mini-sector's number.
      {"small WordDocument in the mini-stream", true, true, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BuiltWord97 built =
        test::BuildWord97Document(ThreeMacrosSecondInfected(c.mini, c.dot, c.wordDocInMini));
    ASSERT_EQ(built.layout.Entry("WordDocument").inMini, c.wordDocInMini);
    Checked checked(built);
    ASSERT_TRUE(checked.Check());
    auto& ctx = checked.doc.ctx;
    ASSERT_EQ(ctx.infectedMacroIndex, 1);
    ctx.flags->clearTemplateFlag = c.clearTemplate;

    EXPECT_EQ(RemoveWord97Macro(ctx, ctx.infectedMacroIndex), RemovalResult::MacroRemoved);
    EXPECT_TRUE(ctx.fatSectorList.empty()) << "tables released";
    const auto& after = checked.doc.file.bytes();
    ASSERT_EQ(after.size(), built.file.size());
    EXPECT_TRUE(after == Expected(built, c.clearTemplate == 1));
    // The third descriptor now stands second.
    const auto& tableEntry = built.layout.Entry("1Table");
    const uint32_t second = built.fcCmds + built.table.descriptorsOffset + 4 + 24;
    EXPECT_EQ(after[built.layout.StreamByteOffset(tableEntry, second + 2)], 9);
    EXPECT_EQ(after[built.layout.StreamByteOffset(tableEntry, second + 4)], 0xD2);

    // Checked again, the document is clean.
    OpenedDocument again(after);
    again.table.records.push_back(test::MakeRecord(kSignature, "W97M.Tester"));
    BuiltWord97 shorter = built;
    shorter.lcbCmds -= 24;
    ASSERT_TRUE(test::OpenWord97(again, shorter));
    EXPECT_EQ(InspectWord97Macros(again.ctx), CheckResult::Clean);
  }
}

TEST(Word97Removal, CuredDocumentIsAcceptedByAnIndependentReader) {
  const BuiltWord97 built = test::BuildWord97Document(ThreeMacrosSecondInfected(true, false));
  Checked checked(built);
  ASSERT_TRUE(checked.Check());
  checked.doc.flags.clearTemplateFlag = 1;
  ASSERT_EQ(RemoveWord97Macro(checked.doc.ctx, 1), RemovalResult::MacroRemoved);

  // The wiped module's entry points at sector -1 (free) with size 0; a strict
  // reader wants -2 (end of chain) for an empty stream, so only that field is
  // set to -2 here: everything else is read as the remover left it.
  auto bytes = checked.doc.file.bytes();
  const auto& module = built.layout.Entry("Macros/VBA/MODULE2");
  ASSERT_EQ(LoadI32(bytes.data() + built.layout.DirEntryOffset(module.index) + 116), -1);
  StoreU32(bytes.data() + built.layout.DirEntryOffset(module.index) + 116, 0xFFFFFFFEu);
  const test::OlefileListing listing = test::ListWithOlefile(bytes);
  if (listing.status == test::kOlefileMissing) GTEST_SKIP() << "/usr/bin/python3 has no olefile";
  ASSERT_EQ(listing.status, 0) << "olefile refused the cured document";
  EXPECT_EQ(listing.SizeOf("Macros/VBA/MODULE2"), 0);
  EXPECT_EQ(listing.SizeOf("Macros/VBA/MODULE1"), built.layout.Entry("Macros/VBA/MODULE1").size);
}

// The file as the final removal step leaves it without a cure pass: the FIB's
// command table cut to the two bytes before fcPlcmcr, the template bit
// cleared, and the "Macros" storage's name no longer beginning with M.
std::vector<uint8_t> CutOff(const BuiltWord97& b, std::vector<uint8_t> file) {
  StoreU32(file.data() + b.FibOffset() + kFib97FcCmds, b.fcPlcmcr - 2);
  StoreU32(file.data() + b.FibOffset() + kFib97LcbCmds, 2);
  file[b.FibOffset() + kFibFlags] &= 0xFE;
  file[b.layout.DirEntryOffset(b.layout.Entry("Macros").index)] = 0x40;
  return file;
}

TEST(Word97Removal, NoKnownMacroCutsTheTableAndCuresTheWholeFile) {
  const BuiltWord97 built = test::BuildWord97Document(ThreeMacrosSecondInfected(false, false));
  Checked checked(built);
  ASSERT_TRUE(checked.Check());
  auto& ctx = checked.doc.ctx;
  FreeCompoundTables(ctx);  // as the check leaves them
  ctx.flags->clearTemplateFlag = 1;

  EXPECT_EQ(RemoveWord97Macro(ctx, -1), RemovalResult::MacrosDisabled);
  EXPECT_TRUE(ctx.fatSectorList.empty()) << "tables released";
  const auto& after = checked.doc.file.bytes();
  ASSERT_EQ(after.size(), built.file.size());
  // Besides the cut, only the signature's bytes in the infected module differ:
  // the command table itself is not edited.
  const auto expected = CutOff(built, built.file);
  const auto sig = std::search(built.file.begin(), built.file.end(), kSignature.begin(), kSignature.end());
  ASSERT_NE(sig, built.file.end());
  const auto sigAt = static_cast<size_t>(sig - built.file.begin());
  size_t altered = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == expected[i]) continue;
    EXPECT_TRUE(i >= sigAt && i < sigAt + kSignature.size()) << "byte " << i << " changed";
    ++altered;
  }
  EXPECT_GT(altered, 0u) << "the cure pass left the signature as it was";
  EXPECT_EQ(ScanWholeFile(ctx, false), CheckResult::Clean);
}

TEST(Word97Removal, OnlyMacroIsWipedThenTheTableIsCutWithoutACurePass) {
  Word97Document d;
  d.table.descriptorIds = {7};
  d.table.names = {{7, "Project.MODULE1.AutoOpen"}};
  auto infected = test::FillerBytes(400, 5);
  std::copy(kSignature.begin(), kSignature.end(), infected.begin() + 30);
  // A module no macro names keeps a copy of the signature: only a cure pass
  // over the whole file would touch it.
  d.modules = {{"MODULE1", test::BuildVbaModuleStream(infected).bytes},
               {"MODULE9", test::BuildVbaModuleStream(infected).bytes}};
  const BuiltWord97 built = test::BuildWord97Document(d);
  Checked checked(built);
  ASSERT_TRUE(checked.Check());
  auto& ctx = checked.doc.ctx;
  ASSERT_EQ(ctx.infectedMacroIndex, 0);
  FreeCompoundTables(ctx);
  ctx.flags->clearTemplateFlag = 1;

  EXPECT_EQ(RemoveWord97Macro(ctx, 0), RemovalResult::MacrosDisabled);
  EXPECT_TRUE(ctx.fatSectorList.empty()) << "tables released";

  auto expected = CutOff(built, built.file);
  const auto& module = built.layout.Entry("Macros/VBA/MODULE1");
  const uint32_t unit = module.inMini ? 64 : 512;
  for (uint32_t i = 0; i < module.chain.size() * unit; ++i) {
    expected[built.layout.StreamByteOffset(module, i)] = 0;
  }
  const uint64_t entry = built.layout.DirEntryOffset(module.index);
  StoreU32(expected.data() + entry + 116, 0xFFFFFFFFu);
  StoreU32(expected.data() + entry + 120, 0);
  EXPECT_TRUE(checked.doc.file.bytes() == expected)
      << "only the module, its entry and the cut may change; no cure pass";
}

TEST(Word97Removal, CutNeverWritesWhereNoWord97FibStands) {
  // A Word 97 FIB is looked for in regular sectors only. A small stream in the
  // mini-stream has a mini-sector number as its start; the regular sector of
  // that number holds other bytes (here zeros), which must stay as they were.
  for (bool mini : {false, true}) {
    SCOPED_TRACE(mini ? "WordDocument in the mini-stream" : "regular WordDocument");
    const BuiltWord97 built = test::BuildWord97Document(ThreeMacrosSecondInfected(false, false, mini));
    Checked checked(built);
    ASSERT_TRUE(checked.Check());
    auto& ctx = checked.doc.ctx;
    FreeCompoundTables(ctx);
    ctx.flags->clearTemplateFlag = 1;
    const uint64_t wrongPlace = test::CompoundLayout::SectorOffset(built.layout.Entry("WordDocument").start);
    if (mini) {
      std::fill_n(checked.doc.file.bytes().begin() + static_cast<std::ptrdiff_t>(wrongPlace), 2, 0);
    }
    const auto before = checked.doc.file.bytes();

    const RemovalResult r = FinishRemoval(ctx, false);
    const auto& after = checked.doc.file.bytes();
    if (mini) {
      EXPECT_EQ(r, RemovalResult::RemovalFailed);
      EXPECT_TRUE(after == before) << "bytes outside the document's FIB changed";
    } else {
      EXPECT_EQ(r, RemovalResult::MacrosDisabled);
      EXPECT_TRUE(after == CutOff(built, built.file));
    }
  }
}

}  // namespace
}  // namespace zurn
