/*
 * Tests how CheckDocumentWith routes a compound file to its macro inspectors. The Word 6, Word 97
 * and VBA-project inspectors are swapped for recording lambdas, so each test can see which one
 * ran, how often, and how its answer turns into the final result and the context fields. Files are
 * assembled with CompoundBuilder and BiffStream. Check::Run also asserts, after every run, that
 * the file bytes are unchanged, the FAT-sector list and mini-FAT are emptied, and the result is
 * neither Damaged nor NotChecked. The last test applies those same assertions across thousands of
 * corrupted copies of an infected workbook.
 */
#include "engine/check/document_dispatch.h"

#include <gtest/gtest.h>

#include "engine/base/byte_order.h"
#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"
#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/test_records.h"

namespace zurn {
namespace {

using test::BiffStream;
using test::CompoundBuilder;

// The one signature in every Check's table, recorded as "Dispatch.Test"; placing it in a module or
// stream is what makes content infected here.
const auto kSig = test::SeededSignature(61);

// The start of a "WordDocument" stream: the FIB fields the check reads.
std::vector<uint8_t> WordDocument(uint16_t ident, int32_t lcbCmds, bool encrypted = false) {
  // 1024 filler bytes hold every FIB field written below, and the check sees the rest as arbitrary
  // content.
  std::vector<uint8_t> bytes = test::FillerBytes(1024);
  StoreU16(bytes.data(), ident);
  // Byte 10 is zeroed so the filler leaves nothing there; byte 11 carries the encryption marker
  // that EncryptedWordDocuments relies on.
  bytes[10] = 0;
  bytes[11] = encrypted ? 1 : 0;
  // Only the 0xA5EC identifier, which WordDocumentIdentifiers routes to the Word 97 inspector,
  // puts the command-table fields at 346; every other identifier puts them at 280.
  const size_t cmds = ident == 0xA5EC ? 346 : 280;
  // fcCmds is always 600, which WordDocumentIdentifiers reads back from ctx.fcCmds.
  StoreU32(bytes.data() + cmds, 600);
  // Stored through an unsigned cast, so a length of -1 becomes 0xFFFFFFFF;
  // CommandTableLengthLimits expects it to be read back as a negative length.
  StoreU32(bytes.data() + cmds + 4, static_cast<uint32_t>(lcbCmds));
  return bytes;
}

// The signature at offset 40 of the 400-byte text lies well inside the first 2112 bytes that the
// Excel 5.0/95 inspection searches.
std::vector<uint8_t> Excel5Module(bool infected) {
  test::Excel5Module m;
  m.text = test::FillerBytes(400);
  if (infected) test::PlaceSignature(m.text, 40, kSig);
  return m.Build();
}

// A workbook stream without the signature, used as the "Book" entry that makes a file count as a
// workbook.
std::vector<uint8_t> CleanBook() { return BiffStream().Bof().Anchor().Names(3).Eof().bytes(); }

// Runs the check on a file with recording Word and VBA inspectors that answer
// as told.
struct Check {
  // Each lambda captures this, so a Check must stay where it was built; tests create a fresh Check
  // rather than copying one.
  explicit Check(std::vector<uint8_t> bytes) : file(std::move(bytes)) {
    table.records = {test::MakeRecord(kSig, "Dispatch.Test")};
    inspectors.word6 = [this](ScanContext&) { ++word6Calls; return word6Answer; };
    inspectors.word97 = [this](ScanContext&) { ++word97Calls; return word97Answer; };
    inspectors.vbaProject = [this](ScanContext&) { ++vbaCalls; return vbaAnswer; };
  }
  // Every test that calls Run gets these checks, including the corruption sweep, which relies on
  // them alone.
  CheckResult Run() {
    const auto before = file.bytes();
    CheckDocumentWith(ctx, inspectors);
    EXPECT_EQ(file.bytes(), before) << "a check never writes";
    EXPECT_TRUE(ctx.fatSectorList.empty()) << "tables released";
    EXPECT_TRUE(ctx.miniFat.empty()) << "tables released";
    EXPECT_NE(ctx.result, CheckResult::Damaged);
    EXPECT_NE(ctx.result, CheckResult::NotChecked);
    return ctx.result;
  }

  MemoryFile file;
  VirusTable table;
  FileFlags flags;
  // Declared after file, table and flags because members are initialised in declaration order and
  // ScanContext is built from those three.
  ScanContext ctx{file, table, flags};
  MacroInspectors inspectors;
  // Inspectors answer Clean unless a test says otherwise, so a run that reaches an inspector
  // reports no virus by default.
  CheckResult word6Answer = CheckResult::Clean;
  CheckResult word97Answer = CheckResult::Clean;
  CheckResult vbaAnswer = CheckResult::Clean;
  int word6Calls = 0, word97Calls = 0, vbaCalls = 0;
};

TEST(DocumentCheck, NotCompoundIsFinalEvenWithASignatureInside) {
  // The signature is placed only where its 24 bytes fit; the result stays NotCompound, so no
  // whole-file pass runs on a file that is not compound.
  for (size_t size : {size_t{0}, size_t{30}, size_t{5000}}) {
    auto bytes = test::FillerBytes(size);
    if (size >= 24) test::PlaceSignature(bytes, 0, kSig);
    Check c(bytes);
    EXPECT_EQ(c.Run(), CheckResult::NotCompound) << size;
  }
}

TEST(DocumentCheck, UnreadableFileIsFileError) {
  Check c(test::FillerBytes(600));
  // With every read failing, the answer is FileError rather than NotCompound.
  c.file.FailReads(true);
  EXPECT_EQ(c.Run(), CheckResult::FileError);
}

TEST(DocumentCheck, DocumentsWithoutWordDocumentEndAsNoMacros) {
  CompoundBuilder plain;
  plain.AddStream("Contents", test::FillerBytes(3000));
  plain.AddStream("\x05SummaryInformation", test::FillerBytes(200));
  Check c1(plain.Build());
  EXPECT_EQ(c1.Run(), CheckResult::NoMacros);
  // Without a Book entry the workbook marker stays 0 and no project module is recorded.
  EXPECT_EQ(c1.ctx.hasVbaOrWorkbook, 0);
  EXPECT_FALSE(c1.ctx.projectModule.Named());

  CompoundBuilder book;  // a clean workbook: NoMacros, not Clean
  book.AddStream("Book", CleanBook());
  Check c2(book.Build());
  EXPECT_EQ(c2.Run(), CheckResult::NoMacros);
  // The Book entry alone sets the workbook marker, even though the result is NoMacros.
  EXPECT_EQ(c2.ctx.hasVbaOrWorkbook, 1);

  CompoundBuilder project;  // a clean Excel 5.0/95 project
  project.AddStream("Book", CleanBook());
  project.AddStream("_VBA_PROJECT/0a1b2c3d4", Excel5Module(false));
  Check c3(project.Build());
  // A clean Excel 5.0/95 module still reports NoMacros, not Clean.
  EXPECT_EQ(c3.Run(), CheckResult::NoMacros);
}

TEST(DocumentCheck, ExcelProjectThatCannotBeFollowedGoesToTheWholeFilePass) {
  // No module candidate at all makes the Excel 5.0/95 project Damaged; the
  // signature lies in a stream no inspector reads.
  for (bool signatureInFile : {false, true}) {
    auto other = test::FillerBytes(3000);
    if (signatureInFile) test::PlaceSignature(other, 1000, kSig);
    CompoundBuilder b;
    b.AddStream("Book", CleanBook());
    b.AddStream("_VBA_PROJECT/dir", test::FillerBytes(100));
    b.AddStream("Other", other);
    Check c(b.Build());
    // The Damaged project falls through to the whole-file pass, which answers Clean rather than
    // NoMacros when it finds nothing.
    EXPECT_EQ(c.Run(), signatureInFile ? CheckResult::Infected : CheckResult::Clean);
    if (signatureInFile) {
      // A hit from the whole-file pass cannot be removed.
      EXPECT_EQ(c.flags.removalStatus, kNotRemovable);
    }
  }
}

TEST(DocumentCheck, Excel5ProjectCountsOnlyAfterABookEntry) {
  // The project entry is added before the Book entry, so it is not inspected and its infected
  // module goes unseen.
  CompoundBuilder before;
  before.AddStream("_VBA_PROJECT/0a1b2c3d4", Excel5Module(true));
  before.AddStream("Book", CleanBook());
  Check c1(before.Build());
  EXPECT_EQ(c1.Run(), CheckResult::NoMacros);

  CompoundBuilder after;
  after.AddStream("Book", CleanBook());
  after.AddStream("_VBA_PROJECT/0a1b2c3d4", Excel5Module(true));
  Check c2(after.Build());
  // Preset to 1 so the test can show that an Excel 5.0/95 finding resets the flag to 0.
  c2.flags.vbaCurFlag = 1;
  EXPECT_EQ(c2.Run(), CheckResult::Infected);
  EXPECT_EQ(c2.flags.vbaCurFlag, 0) << "removed as an Excel 5.0/95 module";
  // The infected module's start is kept in projectModule, and removalStatus stays kRemovalNone.
  EXPECT_EQ(c2.ctx.projectModule.start, after.layout().Entry("_VBA_PROJECT/0a1b2c3d4").start);
  EXPECT_EQ(c2.flags.removalStatus, kRemovalNone);
}

TEST(DocumentCheck, InfectedBookIsNotRemovableAndEndsTheWalk) {
  BiffStream book;
  // The Book stream itself holds the signature in a name record; the verdict comes from the
  // workbook, so the walk stops before it reaches the WordDocument entry.
  book.Bof().Anchor().Name(kSig, 4).Names(13).Record(0x0042, 2).Record(0x003C, 100).Eof();
  CompoundBuilder b;
  b.AddStream("Book", book.bytes());
  b.AddStream("WordDocument", WordDocument(0xA5DC, 100));
  Check c(b.Build());
  EXPECT_EQ(c.Run(), CheckResult::Infected);
  EXPECT_EQ(c.flags.removalStatus, kNotRemovable);
  EXPECT_EQ(c.word6Calls, 0);
}

TEST(DocumentCheck, VbaProjectCurIsInspectedAndMarksTheFile) {
  CompoundBuilder b;
  b.AddStream("Workbook", BiffStream().Bof().ObProj().Eof().bytes());
  b.AddStream("_VBA_PROJECT_CUR/VBA/Module1", test::FillerBytes(500));
  // Infected passes through unchanged, while the inspector's Clean becomes NoMacros; in both cases
  // the inspector runs exactly once and both markers are set.
  for (auto [answer, expected] : {std::pair{CheckResult::Infected, CheckResult::Infected},
                                  std::pair{CheckResult::Clean, CheckResult::NoMacros}}) {
    // Rebuilt on each pass so that every Check starts from its own copy of the file.
    Check c(b.Build());
    c.vbaAnswer = answer;
    EXPECT_EQ(c.Run(), expected);
    EXPECT_EQ(c.vbaCalls, 1);
    EXPECT_EQ(c.flags.vbaCurFlag, 1);
    EXPECT_EQ(c.ctx.hasVbaOrWorkbook, 1);
  }
}

// Seven identifiers, including 0, go to the Word 6 inspector and only 0xA5EC goes to Word 97; any
// other identifier reaches neither inspector.
TEST(DocumentCheck, WordDocumentIdentifiers) {
  struct Case {
    uint16_t ident;
    int word6;
    int word97;
  } cases[] = {
      {0xA5DC, 1, 0}, {0xA697, 1, 0}, {0xA698, 1, 0}, {0xA699, 1, 0},
      {0x8098, 1, 0}, {0x8099, 1, 0}, {0x0000, 1, 0}, {0xA5EC, 0, 1},
      {0x1234, 0, 0}, {0xA5DD, 0, 0},
  };
  for (const Case& c : cases) {
    CompoundBuilder b;
    b.AddStream("WordDocument", WordDocument(c.ident, 100));
    Check check(b.Build());
    const CheckResult r = check.Run();
    EXPECT_EQ(check.word6Calls, c.word6) << std::hex << c.ident;
    EXPECT_EQ(check.word97Calls, c.word97) << std::hex << c.ident;
    if (c.word6 + c.word97 == 0) {
      // Fell back to the whole-file pass, which resets the Word fields.
      EXPECT_EQ(r, CheckResult::Clean);
      EXPECT_EQ(check.ctx.wordDocStart, -1);
    } else {
      // The 1024-byte stream lives in the mini-stream, so wordDocInMini is 1, and wordDocStart is
      // the entry's start.
      EXPECT_EQ(r, CheckResult::Clean);
      EXPECT_EQ(check.ctx.isWord97, c.word97);
      EXPECT_EQ(check.ctx.wordDocStart, b.layout().Entry("WordDocument").start);
      EXPECT_EQ(check.ctx.wordDocInMini, 1);
      EXPECT_EQ(check.ctx.fcCmds, 600u);
    }
  }
}

// Accepted lengths run from 27 to 60000. Anything below 27, including -1, gives NoMacros with no
// inspector call, while 60001 skips the inspectors and the whole-file pass answers Clean.
TEST(DocumentCheck, CommandTableLengthLimits) {
  struct Case {
    int32_t lcbCmds;
    int calls;
    CheckResult expected;
  } cases[] = {
      {-1, 0, CheckResult::NoMacros}, {26, 0, CheckResult::NoMacros}, {27, 1, CheckResult::Clean},
      {60000, 1, CheckResult::Clean}, {60001, 0, CheckResult::Clean},  // the whole-file pass
  };
  for (const Case& c : cases) {
    // Both command-table offsets, 280 and 346, are exercised with each length.
    for (uint16_t ident : {uint16_t{0xA5DC}, uint16_t{0xA5EC}}) {
      CompoundBuilder b;
      b.AddStream("WordDocument", WordDocument(ident, c.lcbCmds));
      Check check(b.Build());
      EXPECT_EQ(check.Run(), c.expected) << c.lcbCmds;
      EXPECT_EQ(check.word6Calls + check.word97Calls, c.calls) << c.lcbCmds;
      if (c.calls == 1) {
        EXPECT_EQ(check.ctx.lcbCmds, c.lcbCmds);
      }
    }
  }
}

TEST(DocumentCheck, EncryptedWordDocuments) {
  // An encrypted Word 6/95 document is PasswordProtected without any inspector call, and
  // vbaCurFlag is still set.
  CompoundBuilder word6;
  word6.AddStream("WordDocument", WordDocument(0xA5DC, 100, true));
  Check c6(word6.Build());
  EXPECT_EQ(c6.Run(), CheckResult::PasswordProtected);
  EXPECT_EQ(c6.word6Calls, 0);
  EXPECT_EQ(c6.flags.vbaCurFlag, 1);

  // Word 97: only the VBA storages are examined, and their answer is final.
  CompoundBuilder word97;
  word97.AddStream("WordDocument", WordDocument(0xA5EC, 100, true));
  // This second Word 97 document is not encrypted but is still not inspected, because the VBA
  // answer for the file is final.
  word97.AddStream("Second/WordDocument", WordDocument(0xA5EC, 100));
  Check c97(word97.Build());
  c97.vbaAnswer = CheckResult::Clean;
  EXPECT_EQ(c97.Run(), CheckResult::Clean);
  EXPECT_EQ(c97.vbaCalls, 1);
  EXPECT_EQ(c97.word97Calls, 0);
  EXPECT_EQ(c97.flags.vbaCurFlag, 1);
}

TEST(DocumentCheck, InspectorDamagedIsAnsweredByTheWholeFilePass) {
  for (bool signatureInFile : {false, true}) {
    auto doc = WordDocument(0xA5DC, 100);
    // Offset 700 lies past the FIB fields and inside the 1024-byte stream.
    if (signatureInFile) test::PlaceSignature(doc, 700, kSig);
    CompoundBuilder b;
    b.AddStream("WordDocument", doc);
    Check c(b.Build());
    c.word6Answer = CheckResult::Damaged;
    EXPECT_EQ(c.Run(), signatureInFile ? CheckResult::Infected : CheckResult::Clean);
    // The hit comes from the whole-file pass, not from a macro, so no macro index is set.
    EXPECT_EQ(c.ctx.infectedMacroIndex, -1);
  }
}

TEST(DocumentCheck, EveryWordDocumentIsInspectedUntilOneIsInfected) {
  CompoundBuilder b;
  b.AddStream("WordDocument", WordDocument(0xA5DC, 100));
  b.AddStream("ObjectPool/_1/WordDocument", WordDocument(0xA5DC, 100));
  // An lcbCmds of 10 is below 27, so this third entry gets NoMacros without an inspector call;
  // that explains why two calls are expected for three documents.
  b.AddStream("ObjectPool/_2/WordDocument", WordDocument(0xA5DC, 10));
  Check c(b.Build());
  EXPECT_EQ(c.Run(), CheckResult::NoMacros) << "the last entry's answer holds";
  EXPECT_EQ(c.word6Calls, 2);
  EXPECT_EQ(c.ctx.wordDocStart, b.layout().Entry("ObjectPool/_2/WordDocument").start);

  Check infected(b.Build());
  // Once an inspector answers Infected, the walk stops after the first document.
  infected.word6Answer = CheckResult::Infected;
  EXPECT_EQ(infected.Run(), CheckResult::Infected);
  EXPECT_EQ(infected.word6Calls, 1);
}

TEST(DocumentCheck, BrokenStructuresEndInTheWholeFilePass) {
  CompoundBuilder b;
  auto doc = WordDocument(0xA5DC, 100);
  test::PlaceSignature(doc, 700, kSig);
  b.AddStream("WordDocument", doc);
  const auto good = b.Build();

  auto badFatCount = good;  // header Damaged: no tables are loaded
  // Setting header offset 44 to 0 or to 200 breaks the FAT description; in both cases no inspector
  // runs, and the whole-file pass still finds the signature at 700.
  test::SetU32(badFatCount, 44, 0);
  auto fatListPastEnd = good;  // the FAT-sector list names sectors past the end
  test::SetU32(fatListPastEnd, 44, 200);

  for (auto* bytes : {&badFatCount, &fatListPastEnd}) {
    Check c(*bytes);
    EXPECT_EQ(c.Run(), CheckResult::Infected);
    EXPECT_EQ(c.word6Calls, 0);
  }
}

TEST(DocumentCheck, CyclicDirectoryIsWalkedOnceRound) {
  // A directory chain that runs back to its first sector, in a file long
  // enough for many laps: each entry is judged once, and the walk ends.
  CompoundBuilder b;
  // A directory of at least three sectors is made circular by pointing its last sector's FAT entry
  // at its first. The added 256 KiB means a walk bounded only by the file size would go round many
  // times.
  b.SetMinDirectorySectors(3);
  b.AddStream("WordDocument", WordDocument(0xA5DC, 100));
  auto file = b.Build();
  const auto& dir = b.layout().directorySectors;
  b.layout().SetFatEntry(file, dir.back(), dir.front());
  file.resize(file.size() + 256 * 1024, 0);
  Check c(file);
  EXPECT_EQ(c.Run(), CheckResult::Clean);
  EXPECT_EQ(c.word6Calls, 1);
}

TEST(DocumentCheck, TemplateClearingLooksAtTheThreeCharactersAfterTheFirstDot) {
  struct Case {
    const char* name;
    uint8_t clear;
  } cases[] = {
      {"LETTER.DOT", 0}, {"letter.dot", 0}, {"X.DOTS", 0}, {"a.DoT", 0},
      {"A.DOC", 1},      {"A.B.DOT", 1},    {"NONAME", 1}, {"A.DO", 1}, {"", 1}, {"DOT", 1},
  };
  // Preset to 7 so that both outcomes are visibly written. The result is 0 only when the three
  // characters after the first dot are DOT in any letter case, even with more after them; it is 1
  // for "A.B.DOT", a missing dot, a short suffix or an empty name.
  for (const Case& c : cases) {
    FileFlags flags;
    flags.clearTemplateFlag = 7;
    DecideTemplateClearing(flags, c.name);
    EXPECT_EQ(flags.clearTemplateFlag, c.clear) << c.name;
  }
}

}  // namespace
}  // namespace zurn

namespace zurn {
namespace {

// An Excel 5.0/95 workbook with an infected module, for corruption runs.
std::vector<uint8_t> InfectedExcel5Workbook(test::CompoundLayout& layout) {
  // A clean module comes before the infected one, next to a dir stream, so reaching the hit means
  // following the walk past other entries; the layout is handed back for computing field offsets.
  CompoundBuilder b;
  b.AddStream("Book", CleanBook());
  b.AddStream("_VBA_PROJECT/dir", test::FillerBytes(100));
  b.AddStream("_VBA_PROJECT/0a1b2c3d4", Excel5Module(false));
  b.AddStream("_VBA_PROJECT/0a1b2c3d5", Excel5Module(true));
  auto bytes = b.Build();
  layout = b.layout();
  return bytes;
}

TEST(DocumentCheck, CorruptedFieldsNeverCrashHangOrLeaveDamaged) {
  test::CompoundLayout layout;
  const auto good = InfectedExcel5Workbook(layout);
  {
    // The uncorrupted file must come out Infected first, so any different outcome later comes from
    // the corrupted field.
    Check c(good);
    ASSERT_EQ(c.Run(), CheckResult::Infected);
  }
  // Every 32-bit field of the header and the directory, and every field of
  // the infected module's first bytes, set to values that point anywhere.
  std::vector<uint64_t> offsets;
  // Every 4-byte field of the 512-byte header.
  for (uint64_t at = 0; at < 512; at += 4) offsets.push_back(at);
  // Every 4-byte field of each 512-byte directory sector, found through the layout.
  for (int32_t s : layout.directorySectors) {
    for (uint64_t at = 0; at < 512; at += 4) offsets.push_back(layout.SectorOffset(s) + at);
  }
  const auto& module = layout.Entry("_VBA_PROJECT/0a1b2c3d5");
  // The module's first 200 bytes at 2-byte steps, mapped through its chain to file offsets, so
  // 16-bit fields are hit on both alignments.
  for (uint32_t at = 0; at < 200; at += 2) offsets.push_back(layout.StreamByteOffset(module, at));
  int runs = 0;
  for (uint64_t at : offsets) {
    for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x00000001u, 0xFFFFFFFEu}) {
      auto bytes = good;
      // Offsets whose four bytes would run past the end of the file are skipped.
      if (at + 4 > bytes.size()) continue;
      test::SetU32(bytes, at, value);
      Check c(bytes);
      c.Run();  // its expectations: no write, tables released, never Damaged
      ++runs;
    }
  }
  // The header alone gives 128 fields times 4 values, or 512 runs; more than 1000 shows the
  // directory and module offsets were reached too.
  EXPECT_GT(runs, 1000);
}

}  // namespace
}  // namespace zurn
