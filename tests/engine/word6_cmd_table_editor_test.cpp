#include "engine/word/cmd_table_editor.h"

#include <gtest/gtest.h>

#include <numeric>

#include "engine/base/byte_order.h"
#include "engine/word/word6_macro_check.h"
#include "tests/support/word6_builder.h"

namespace zurn {
namespace {

using test::MakeMacro;
using test::Word6Document;

// A table built for `d`, with an editor set up on it as the remover does.
struct Edited {
  explicit Edited(const Word6Document& d) {
    uint32_t first = 0;
    table = test::BuildCommandTable(d, {}, &first);
    editor.emplace(table, d.kind, static_cast<uint16_t>(d.macros.size()), first);
    editor->LocateTableRecords();
    firstEntry = first;
  }
  uint16_t Ref(size_t entryIndex, size_t field) const {
    return LoadU16(table.data() + firstEntry + entryIndex * kMacroEntrySize + field);
  }
  std::vector<uint8_t> table;
  std::optional<CmdTableEditor> editor;
  size_t firstEntry = 0;
};

Word6Document WithStrings(size_t macros, size_t strings, bool extended = false) {
  Word6Document d;
  for (size_t i = 0; i < macros; ++i) d.macros.push_back(MakeMacro("M" + std::to_string(i), {}));
  for (size_t i = 0; i < strings; ++i) d.strings.push_back(std::string(i + 1, static_cast<char>('a' + i)));
  d.extendedStrings = extended;
  return d;
}

TEST(CmdTableEditor, DeleteBytesShiftsAndZeroFills) {
  std::vector<uint8_t> t(20);
  std::iota(t.begin(), t.end(), 1);
  CmdTableEditor editor(t, 1, 0, 4);
  editor.DeleteBytes(10, 4, 19);
  const std::vector<uint8_t> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 19, 20, 0, 0, 0, 0};
  EXPECT_EQ(t, want);
}

TEST(CmdTableEditor, LocatesNameTableByItsCount) {
  // A second 0x11 record behind the real name table: accepted only when its
  // count lies in [macroCount, macroCount + 40).
  struct Case {
    int32_t countOffset;
    bool fakeAccepted;
  };
  for (const Case c : {Case{39, true}, Case{40, false}, Case{-1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.countOffset);
    auto d = WithStrings(2, 1);
    const auto count = static_cast<uint16_t>(2 + c.countOffset);
    d.tableTail = {0x11, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), 0, 0};
    Edited e(d);
    const size_t fake = e.table.size() - 5;
    ASSERT_TRUE(e.editor->nameTable().has_value());
    EXPECT_EQ(*e.editor->nameTable() == fake, c.fakeAccepted);
    // The string table is found before the real name table only.
    EXPECT_EQ(e.editor->stringTable().has_value(), !c.fakeAccepted);
  }
}

TEST(CmdTableEditor, LocatesStringTableForms) {
  {
    Edited e(WithStrings(1, 2, true));
    ASSERT_TRUE(e.editor->stringTable().has_value());
    EXPECT_TRUE(e.editor->stringsExtended());
    EXPECT_EQ(e.table[*e.editor->stringTable()], 0x10);
  }
  {
    // 0x10 FFFF with a size that does not fit is passed over.
    auto d = WithStrings(1, 2, true);
    Edited ok(d);
    auto t = ok.table;
    t[*ok.editor->stringTable() + 3] ^= 1;
    CmdTableEditor editor(t, 1, 1, ok.firstEntry);
    editor.LocateTableRecords();
    EXPECT_FALSE(editor.stringTable().has_value());
  }
}

TEST(CmdTableEditor, FindsNamesCaseInsensitively) {
  Word6Document d;
  d.macros = {MakeMacro("AutoOpen", {}), MakeMacro("ToolsMacro", {})};
  Edited e(d);
  EXPECT_EQ(e.editor->FindMacroByName("TOOLSMACRO"), 1);
  EXPECT_EQ(e.editor->FindMacroByName("toolsmacro"), 1);
  EXPECT_EQ(e.editor->FindMacroByName("TOOLSMACR"), -1);
  EXPECT_EQ(e.editor->FindMacroByName("FILETEMPLATES"), -1);
}

TEST(CmdTableEditor, StubIsAtMost14Bytes) {
  Word6Document d;
  d.macros = {MakeMacro("A", std::vector<uint8_t>(14)), MakeMacro("B", std::vector<uint8_t>(15))};
  Edited e(d);
  EXPECT_EQ(e.editor->IsStubMacro(e.firstEntry), 1);
  EXPECT_EQ(e.editor->IsStubMacro(e.firstEntry + kMacroEntrySize), 0);
}

TEST(CmdTableEditor, RemovingAStringRenumbersReferences) {
  auto d = WithStrings(3, 5);
  d.macros[0].string1 = 2;
  d.macros[0].string2 = 4;
  d.macros[1].string1 = 0;
  d.macros[1].string2 = 3;
  d.macros[2].string1 = 1;
  Edited e(d);
  const size_t nameBefore = *e.editor->nameTable();
  const size_t lengthBefore = e.editor->tableLength();
  EXPECT_EQ(e.editor->RemoveMacroString(2), 3 + 3);  // "ccc" plus count and 2 bytes
  EXPECT_EQ(e.Ref(0, kEntryString1), 0xFFFF);
  EXPECT_EQ(e.Ref(0, kEntryString2), 3);
  EXPECT_EQ(e.Ref(1, kEntryString1), 0);
  EXPECT_EQ(e.Ref(1, kEntryString2), 2);
  EXPECT_EQ(e.Ref(2, kEntryString1), 1);
  EXPECT_EQ(*e.editor->nameTable(), nameBefore - 6);
  EXPECT_EQ(e.editor->tableLength(), lengthBefore - 6);
  // The string table's size field shrank with it, and it is still found.
  e.editor->LocateTableRecords();
  EXPECT_TRUE(e.editor->stringTable().has_value());
}

TEST(CmdTableEditor, RemoveMacroTakesNameStringsAndEntry) {
  // Strings 3 and 5: string 3 goes first, the second reference becomes 4,
  // and string 4 (the former 5) goes.
  auto d = WithStrings(2, 6);
  d.macros[0].string1 = 3;
  d.macros[0].string2 = 5;
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended);
    d.extendedStrings = extended;
    Edited e(d);
    const size_t before = e.editor->tableLength();
    const size_t unit = extended ? 2 : 1;
    const size_t want = (2 + 4) /* name "M0" */ + 24 + (4 * unit + (extended ? 4 : 3)) +
                        (6 * unit + (extended ? 4 : 3));
    EXPECT_EQ(e.editor->RemoveMacro(0), static_cast<int32_t>(want));
    EXPECT_EQ(e.editor->tableLength(), before - want);
    EXPECT_EQ(e.editor->macroCount(), 1);
    EXPECT_EQ(LoadU16(e.table.data() + e.firstEntry - 2), 1);
    // The remaining macro is now entry 0 and still found by its name.
    e.editor->LocateTableRecords();
    EXPECT_EQ(e.editor->FindMacroByName("M1"), 0);
    EXPECT_EQ(e.editor->FindMacroByName("M0"), -1);
    // Strings a, b, c, e are left: the first byte after the table's header.
    const size_t strings = *e.editor->stringTable() + (extended ? 5 : 3);
    std::vector<char> firstChars;
    for (size_t pos = strings, n = 0; n < 4; ++n) {
      const size_t len = extended ? LoadU16(e.table.data() + pos) : e.table[pos];
      firstChars.push_back(static_cast<char>(e.table[pos + (extended ? 2 : 1)]));
      pos += extended ? 2 * len + 4 : len + 3;
    }
    EXPECT_EQ(std::string(firstChars.begin(), firstChars.end()), "abce");
    // The freed end of the table is zero.
    for (size_t i = e.editor->tableLength(); i < before; ++i) EXPECT_EQ(e.table[i], 0) << i;
  }
}

TEST(CmdTableEditor, WithoutStringTableOnlyTheNameGoes) {
  Word6Document d;
  d.macros = {MakeMacro("Stub", std::vector<uint8_t>(3))};
  d.macros[0].string1 = 0;
  d.withStringTable = false;
  Edited e(d);
  ASSERT_FALSE(e.editor->stringTable().has_value());
  EXPECT_EQ(e.editor->RemoveMacro(0), 4 + 4);
  EXPECT_EQ(e.editor->macroCount(), 1);
  // Nothing left to take: a second attempt removes nothing.
  EXPECT_EQ(e.editor->RemoveStubMacros(), 0);
}

TEST(CmdTableEditor, RemovesEveryStubFromTheTop) {
  Word6Document d;
  d.macros = {MakeMacro("S1", std::vector<uint8_t>(2)), MakeMacro("Big", std::vector<uint8_t>(40)),
              MakeMacro("S2", std::vector<uint8_t>(14))};
  d.strings = {"x"};
  Edited e(d);
  EXPECT_GT(e.editor->RemoveStubMacros(), 0);
  EXPECT_EQ(e.editor->macroCount(), 1);
  e.editor->LocateTableRecords();
  EXPECT_EQ(e.editor->FindMacroByName("Big"), 0);
}

TEST(CmdTableEditor, NamesRunningPastTheTableEndTheWalk) {
  Word6Document d;
  d.macros = {MakeMacro("A", {}), MakeMacro("LongName", {})};
  Edited ok(d);
  auto t = ok.table;
  t.resize(t.size() - 3);  // the last name is cut short
  CmdTableEditor editor(t, 1, 2, ok.firstEntry);
  editor.LocateTableRecords();
  EXPECT_EQ(editor.FindMacroByName("LongName"), -1);
  EXPECT_EQ(editor.RemoveMacroName(2), 0);
  EXPECT_EQ(editor.FindMacroByName("A"), 0);
}

}  // namespace
}  // namespace zurn
