/*
 * Drives InspectWord6Macros and CheckWord6Macro over documents built in memory, each checked
 * against a virus table that holds only the seeded signature. Each table case fills a
 * Word6Document through its make function. Inspect then builds and opens the document, sets the
 * checked fields, runs the inspection and requires the file bytes to be unchanged. The result is
 * compared per case, and for Infected cases so are the reported macro index and the virus name.
 * Separate tests pin the search window of one macro text and the Damaged result for a text past
 * the file's end.
 */
#include "engine/word/word6_macro_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/opened_document.h"
#include "tests/support/test_records.h"
#include "tests/support/word6_builder.h"

namespace zurn {
namespace {

using test::Word6Document;
using test::Word6Macro;

// Signature derived from seed 7. Every Viral text carries it, and Inspect's table maps it to
// Test.Virus.
const auto kSig = test::SeededSignature(7);

// Byte i is 0x20 + (7i + seed) mod 90, so every value lies in 0x20..0x79. With the default seed
// 0x21 (33), index 0 gives 0x41 and index 1 gives 0x48.
std::vector<uint8_t> Filler(size_t n, uint8_t seed = 0x21) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(0x20 + (i * 7 + seed) % 90);
  return v;
}

// at plus the signature's length must not exceed length, because the copy writes past `at` without
// a bounds check of its own.
std::vector<uint8_t> TextWithSignatureAt(size_t length, size_t at) {
  auto v = Filler(length);
  std::copy(kSig.begin(), kSig.end(), v.begin() + static_cast<ptrdiff_t>(at));
  return v;
}

// Clean texts are 60 filler bytes. Viral texts are 80 bytes with the signature copied in at offset
// 20, and they pass `key` on as the text's XOR key.
Word6Macro Clean(const std::string& name) { return test::MakeMacro(name, Filler(60)); }
Word6Macro Viral(const std::string& name, uint8_t key = 0) {
  return test::MakeMacro(name, TextWithSignatureAt(80, 20), key);
}

// What Inspect reports: the result, the macro index left in the context, and the virus name of the
// matched record.
struct Outcome {
  CheckResult result;
  int16_t index;
  std::string virus;
};

Outcome Inspect(const Word6Document& d) {
  const auto built = test::BuildWord6(d);
  test::OpenedDocument doc(built.file);
  doc.table.records = {test::MakeRecord(kSig, "Test.Virus")};
  EXPECT_TRUE(doc.Open());
  test::SetCheckedFields(doc.ctx, built);
  // Cleared first, so that an index left over from opening cannot pass as one the inspection
  // reported.
  doc.ctx.infectedMacroIndex = -1;
  const CheckResult r = InspectWord6Macros(doc.ctx);
  // The inspection must only read: any byte that differs after the call fails the test.
  const auto after = doc.file.bytes();
  EXPECT_EQ(after, built.file) << "the inspection wrote to the file";
  return {r, doc.ctx.infectedMacroIndex, doc.ctx.VirusName()};
}

// A 24-byte table entry that is zero except for its first byte. 0x55 is the mark the kind 2 search
// expects; the case using 0x54 gets NoMacros.
std::vector<uint8_t> Entry(uint8_t mark = 0x55) {
  std::vector<uint8_t> e(24, 0);
  e[0] = mark;
  return e;
}

// A kind 2 table: FF 02, count, one entry, then `tail` bytes.
std::vector<uint8_t> Kind2WithTail(size_t tail) {
  std::vector<uint8_t> t{0xFF, 0x02, 0x01, 0x00};
  auto e = Entry();
  t.insert(t.end(), e.begin(), e.end());
  t.insert(t.end(), tail, 0x00);
  return t;
}

// index defaults to -1 and is compared only when the expected result is Infected.
struct Case {
  const char* what;
  std::function<void(Word6Document&)> make;
  CheckResult result;
  int16_t index = -1;
};

const Case kCases[] = {
    {"kind 1, clean macros", [](Word6Document& d) { d.macros = {Clean("A"), Clean("B")}; },
     CheckResult::Clean},
    {"kind 1, second macro infected",
     [](Word6Document& d) { d.macros = {Clean("A"), Viral("B"), Clean("C")}; },
     CheckResult::Infected, 1},
    {"XOR key: the stored text is decrypted before the search",
     [](Word6Document& d) { d.macros = {Viral("A", 0x5A)}; }, CheckResult::Infected, 0},
    {"XOR key: a plain signature in an encrypted text is no match",
     [](Word6Document& d) {
       auto m = Viral("A", 0x5A);
       for (auto& b : m.text) b ^= 0x5A;  // stored bytes are then the plain signature
       d.macros = {m};
     },
     CheckResult::Clean},
    {"kind 1 with count 0", [](Word6Document& d) {
       d.macros = {Viral("A")};
       // A stored count of 0 with a macro present is rejected as Damaged, even though the macro is
       // infected.
       d.countField = 0;
     },
     CheckResult::Damaged},
    {"kind 1 count beyond the table, a whole entry infected",
     [](Word6Document& d) {
       d.macros = {Viral("A")};
       // A count far past the table: the entries that do fit are still searched. An infected one
       // is reported, and otherwise the result is Damaged, as the next case shows.
       d.countField = 2000;
     },
     CheckResult::Infected, 0},
    {"kind 1 count beyond the table, whole entries clean",
     [](Word6Document& d) {
       d.macros = {Clean("A")};
       d.countField = 2000;
     },
     CheckResult::Damaged},
    {"first byte not FF",
     [](Word6Document& d) {
       d.rawTable = Kind2WithTail(10);
       (*d.rawTable)[0] = 0xFE;
     },
     CheckResult::Damaged},
    {"kind 4", [](Word6Document& d) {
       d.rawTable = Kind2WithTail(10);
       (*d.rawTable)[1] = 4;
     },
     CheckResult::Damaged},
    {"kind 2, no run of marked entries", [](Word6Document& d) {
       std::vector<uint8_t> t{0xFF, 0x02, 0x02, 0x00};
       auto e = Entry();
       t.insert(t.end(), e.begin(), e.end());
       auto bad = Entry(0x54);  // the second entry lacks its mark
       t.insert(t.end(), bad.begin(), bad.end());
       t.insert(t.end(), 10, 0);
       d.rawTable = t;
     },
     CheckResult::NoMacros},
    {"kind 2, run ends 4 bytes before the end", [](Word6Document& d) { d.rawTable = Kind2WithTail(4); },
     CheckResult::NoMacros},
    {"kind 2, run ends 5 bytes before the end", [](Word6Document& d) { d.rawTable = Kind2WithTail(5); },
     CheckResult::Clean},
    {"kind 2, a lone 0x55 after a zero count is passed over",
     [](Word6Document& d) {
       d.kind = 2;
       // Bytes placed before the macro table. Their 0x55 follows a zero count, and the expected
       // index 1 shows the search steps past it to the built entries.
       d.recordsBefore = {0x07, 0x00, 0x00, 0x55, 0x12, 0x34};
       d.macros = {Clean("A"), Viral("B")};
     },
     CheckResult::Infected, 1},
    {"kind 3 macro table after other records",
     [](Word6Document& d) {
       d.kind = 3;
       d.recordsBefore = {0x01, 0x02, 0x03};
       d.macros = {Viral("A", 0x11)};
     },
     CheckResult::Infected, 0},
    {"three macros, second unreadable, third infected",
     [](Word6Document& d) {
       auto bad = Clean("B");
       // This offset puts the text past the end of the file, so this macro cannot be read. The
       // search goes on to the next macro, and Damaged remains only if no later macro is infected.
       bad.offsetField = 0x100000;
       d.macros = {Clean("A"), bad, Viral("C")};
     },
     CheckResult::Infected, 2},
    {"three macros, second unreadable, none infected",
     [](Word6Document& d) {
       auto bad = Clean("B");
       bad.offsetField = 0x100000;
       d.macros = {Clean("A"), bad, Clean("C")};
     },
     CheckResult::Damaged},
    {"document in the mini-stream",
     [](Word6Document& d) {
       // Places the whole document stream in the mini-stream, so the table and texts are read
       // through mini sectors.
       d.inMini = true;
       d.macros = {Clean("A"), Viral("B", 0x77)};
     },
     CheckResult::Infected, 1},
};

TEST(InspectWord6Macros, Cases) {
  for (const auto& c : kCases) {
    // Labels any failure inside the loop with the case's description.
    SCOPED_TRACE(c.what);
    Word6Document d;
    c.make(d);
    const auto out = Inspect(d);
    EXPECT_EQ(out.result, c.result);
    if (c.result == CheckResult::Infected) {
      EXPECT_EQ(out.index, c.index);
      EXPECT_EQ(out.virus, "Test.Virus");
    }
  }
}

TEST(CheckWord6Macro, SearchWindow) {
  // A 10-byte text is searched as 24 bytes, the last 14 of them zero.
  std::array<uint8_t, kSignatureLength> shortSig{};
  // Only the first 10 bytes are set, and the rest of the array stays zero. It therefore matches
  // the 10-byte text only if the padding beyond the text is zero, not the 0xCC written below.
  for (size_t i = 0; i < 10; ++i) shortSig[i] = static_cast<uint8_t>(0xA0 + i);
  struct Window {
    const char* what;
    std::vector<uint8_t> text;
    CheckResult result;
  };
  // The signature placed at 2112 − 24 ends exactly at byte 2112 and is found, while one starting
  // at 2100 runs past 2112 and is not. So only the first 2112 bytes of a text are searched.
  const Window windows[] = {
      {"10-byte text padded with zeros", std::vector<uint8_t>(shortSig.begin(), shortSig.begin() + 10),
       CheckResult::Infected},
      {"signature ending at byte 2112", TextWithSignatureAt(5000, 2112 - 24), CheckResult::Infected},
      {"signature starting at byte 2100", TextWithSignatureAt(5000, 2100), CheckResult::Clean},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.what);
    Word6Document d;
    d.macros = {test::MakeMacro("M", w.text)};
    const auto built = test::BuildWord6(d);
    test::OpenedDocument doc(built.file);
    doc.table.records = {test::MakeRecord(kSig, "Long"), test::MakeRecord(shortSig, "Short")};
    ASSERT_TRUE(doc.Open());
    test::SetCheckedFields(doc.ctx, built);
    doc.ctx.scanBuffer.fill(0xCC);  // stale bytes must not take part
    // Arguments are the text's stream offset, its length and XOR key 0, checked directly without
    // going through the macro table.
    EXPECT_EQ(CheckWord6Macro(doc.ctx, built.textOffsets[0], static_cast<uint32_t>(w.text.size()), 0),
              w.result);
  }
}

TEST(CheckWord6Macro, UnreadableTextIsDamaged) {
  Word6Document d;
  d.macros = {Clean("A")};
  const auto built = test::BuildWord6(d);
  test::OpenedDocument doc(built.file);
  ASSERT_TRUE(doc.Open());
  test::SetCheckedFields(doc.ctx, built);
  // An offset this large lies beyond the document stream, so the read fails and the result is
  // Damaged rather than Clean.
  EXPECT_EQ(CheckWord6Macro(doc.ctx, 0x7FFFFFF0u, 100, 0), CheckResult::Damaged);
}

}  // namespace
}  // namespace zurn
