/*
 * Tests InspectWord97Macros on documents made by the Word97 builder. A macro table in the 1Table
 * stream lists descriptor ids, and a names table maps each id to a Project.MODULE.Macro name. The
 * module part of that name selects the module stream that is searched for the seeded signature.
 * ThreeMacros builds the standard document and each case alters one part of it. Inspect builds,
 * opens and inspects the document, returning the result and the reported macro index.
 */
#include "engine/word/word97_macro_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_records.h"
#include "tests/support/word97_builder.h"

namespace zurn {
namespace {

using test::BuildVbaModuleStream;
using test::BuiltWord97;
using test::FillerBytes;
using test::OpenedDocument;
using test::Word97Document;

const auto kSignature = test::SeededSignature(1997);

// 400 filler bytes, with the signature copied in at offset 100 when infected, wrapped as a module
// stream.
std::vector<uint8_t> Module(bool infected) {
  auto tail = FillerBytes(400, 3);
  if (infected) std::copy(kSignature.begin(), kSignature.end(), tail.begin() + 100);
  return BuildVbaModuleStream(tail).bytes;
}

// Three macros in MODULE1..MODULE3; `infected` lists the infected modules.
Word97Document ThreeMacros(std::initializer_list<int> infected) {
  Word97Document d;
  // Descriptor order is 7, 8, 9, but the names are listed out of that order, so a name must be
  // found by id and not by position.
  d.table.descriptorIds = {7, 8, 9};
  d.table.names = {{9, "Project.MODULE3.Three"},
                   {7, "Project.MODULE1.AutoOpen"},
                   {8, "Project.MODULE2.FileSave"}};
  for (int m = 1; m <= 3; ++m) {
    const bool bad = std::find(infected.begin(), infected.end(), m) != infected.end();
    d.modules.push_back({"MODULE" + std::to_string(m), Module(bad)});
  }
  return d;
}

// The defaults remain when OpenWord97 fails, so a failed open shows up as NotChecked.
struct Checked {
  CheckResult result = CheckResult::NotChecked;
  int16_t index = -1;
};

Checked Inspect(const Word97Document& d) {
  const BuiltWord97 built = test::BuildWord97Document(d);
  OpenedDocument doc(built.file);
  doc.table.records.push_back(test::MakeRecord(kSignature, "W97M.Tester"));
  Checked c;
  if (!test::OpenWord97(doc, built)) return c;
  c.result = InspectWord97Macros(doc.ctx);
  c.index = doc.ctx.infectedMacroIndex;
  return c;
}

TEST(Word97Inspection, ReportsTheFirstInfectedMacroInEveryTableKindAndPlace) {
  struct Case {
    const char* what;
    uint8_t kind;
    std::vector<uint8_t> before;
    bool mini;
  };
  const Case cases[] = {
      {"kind 1, regular sectors", 1, {}, false},
      {"kind 1, mini-stream", 1, {}, true},
      {"kind 2 after other records", 2, {0x01, 0x10, 0x00, 0x20, 0x30}, false},
      {"kind 3 in the mini-stream", 3, {0x02, 0x00, 0x00}, true},
      {"0x56 at offsets 2 and 3 passed over", 2, {0x56, 0x56}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // MODULE2 and MODULE3 are infected, and the expected index 1 is id 8's place in descriptor
    // order: the first infected macro is the one reported.
    auto d = ThreeMacros({2, 3});
    d.table.kind = c.kind;
    d.table.before = c.before;
    d.tableInMini = c.mini;
    d.scattered = true;
    const Checked r = Inspect(d);
    EXPECT_EQ(r.result, CheckResult::Infected);
    EXPECT_EQ(r.index, 1);
  }
  EXPECT_EQ(Inspect(ThreeMacros({})).result, CheckResult::Clean);
}

TEST(Word97Inspection, StructuralFaultsAreDamaged) {
  struct Case {
    const char* what;
    void (*change)(Word97Document&);
    CheckResult expected;
  };
  const Case cases[] = {
      {"table stream not named exactly 1Table",
       [](Word97Document& d) { d.tableName = "1table"; }, CheckResult::Damaged},
      {"table stream name longer", [](Word97Document& d) { d.tableName = "1Tables"; },
       CheckResult::Damaged},
      {"stray 0x56 with count 0 before a valid block",
       [](Word97Document& d) {
         d.table.kind = 2;
         // A 0x56 after a zero count ahead of the real table makes the document Damaged rather
         // than being passed over.
         d.table.before = {0x00, 0x00, 0x00, 0x00, 0x56, 0x01};
       },
       CheckResult::Damaged},
      {"stray 0x56 with a negative count",
       [](Word97Document& d) {
         d.table.kind = 3;
         // Here the two bytes before the stray 0x56 are FF FF, the negative count the case name
         // refers to.
         d.table.before = {0xFF, 0xFF, 0x00, 0x00, 0x56, 0x01};
       },
       CheckResult::Damaged},
      {"kind 2 without any descriptor run",
       [](Word97Document& d) {
         d.table.kind = 2;
         // With no descriptors, kind 2 gives NoMacros, while kind 1 in the next case gives
         // Damaged.
         d.table.descriptorIds.clear();
       },
       CheckResult::NoMacros},
      {"kind 1 with no descriptors", [](Word97Document& d) { d.table.descriptorIds.clear(); },
       CheckResult::Damaged},
      {"kind byte 4", [](Word97Document& d) { d.table.kind = 4; }, CheckResult::Damaged},
      {"macro name without a dot",
       [](Word97Document& d) { d.table.names[1].name = "AutoOpen"; }, CheckResult::Damaged},
      {"empty module name",
       [](Word97Document& d) { d.table.names[1].name = "Project..AutoOpen"; },
       CheckResult::Damaged},
      {"names table lists fewer entries than descriptors",
       [](Word97Document& d) { d.table.names.pop_back(); }, CheckResult::Damaged},
      {"module name in small letters never matches",
       [](Word97Document& d) {
         // Lower-case letters in the macro's module name never match, even though the stream name
         // matches it exactly.
         d.table.names[1].name = "Project.Module1.AutoOpen";
         d.modules[0].name = "Module1";
       },
       CheckResult::Damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = ThreeMacros({});
    c.change(d);
    EXPECT_EQ(Inspect(d).result, c.expected);
  }
}

TEST(Word97Inspection, ModuleStreamLookup) {
  // Capitals in the macro name match an entry in any mix of cases.
  auto mixed = ThreeMacros({1});
  // The lookup is case-insensitive in the other direction: capitals in the macro name find a
  // stream named in mixed case.
  mixed.modules[0].name = "mOdUlE1";
  EXPECT_EQ(Inspect(mixed).result, CheckResult::Infected);

  // "MACROS": the storage "Macros" is passed over, the module stream used.
  auto macros = ThreeMacros({});
  macros.table.names[1].name = "Project.MACROS.AutoOpen";
  // A stream named Macros must be used even though a storage of that name also exists.
  macros.modules[0] = {"Macros", Module(true)};
  const Checked m = Inspect(macros);
  EXPECT_EQ(m.result, CheckResult::Infected);
  EXPECT_EQ(m.index, 0);

  // A damaged module does not hide a later infected one, and makes an
  // otherwise clean document Damaged.
  auto damaged = ThreeMacros({3});
  // Cut to 30 bytes, module 1 is damaged. The search still reaches the infected module 3, and only
  // a clean module 3 leaves the result Damaged.
  damaged.modules[0].bytes.resize(30);
  EXPECT_EQ(Inspect(damaged).result, CheckResult::Infected);
  damaged.modules[2].bytes = Module(false);
  EXPECT_EQ(Inspect(damaged).result, CheckResult::Damaged);
}

TEST(Word97Inspection, NameIdMissingFromTheFirstNamesTableLeadsOn) {
  auto d = ThreeMacros({2});
  // A first names table with enough entries but without id 8.
  d.table.between = test::BuildMacroNamesTable(
      {{7, "Project.MODULE1.A"}, {9, "Project.MODULE3.B"}, {10, "Project.MODULE3.C"}});
  const Checked r = Inspect(d);
  EXPECT_EQ(r.result, CheckResult::Infected);
  EXPECT_EQ(r.index, 1);
}

TEST(Word97Inspection, TablesRunningPastTheirBoundsAreDamaged) {
  auto d = ThreeMacros({1});
  const BuiltWord97 built = test::BuildWord97Document(d);
  // The table's length reaches past the table stream's chain.
  {
    OpenedDocument doc(built.file);
    ASSERT_TRUE(test::OpenWord97(doc, built));
    // A command table length of 6000 reaches past the 1Table stream's chain.
    doc.ctx.lcbCmds = 6000;
    EXPECT_EQ(InspectWord97Macros(doc.ctx), CheckResult::Damaged);
  }
  // A names entry whose character count runs past the table's end.
  for (uint16_t count : {uint16_t{0xFFFF}, uint16_t{0x7FFF}, uint16_t{40}}) {
    auto file = built.file;
    const auto& table = built.layout.Entry("1Table");
    // Byte offset of the first names entry's character count. It is written low byte first, and
    // even 40 runs past the table's end.
    const uint32_t firstCount = built.fcCmds + built.table.namesOffset + 5;
    file[built.layout.StreamByteOffset(table, firstCount)] = static_cast<uint8_t>(count);
    file[built.layout.StreamByteOffset(table, firstCount + 1)] = static_cast<uint8_t>(count >> 8);
    OpenedDocument doc(file);
    ASSERT_TRUE(test::OpenWord97(doc, built));
    EXPECT_EQ(InspectWord97Macros(doc.ctx), CheckResult::Damaged);
  }
}

}  // namespace
}  // namespace zurn
