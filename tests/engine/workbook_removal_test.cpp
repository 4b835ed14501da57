/*
 * Tests that workbook macro removal edits a compound file only in place. Each case builds a file
 * with CompoundBuilder, wraps it in Workbook, calls RemoveWorkbookMacros and compares the bytes
 * after with the bytes before. The Workbook constructor mirrors the state the check leaves: the
 * tables are freed and the module's start and size are stored in projectModule. vbaCurFlag is 1 in
 * the Excel 97 cases and 0 in the Excel 5 cases. Stray writes are caught by checking that every
 * changed offset lies in a set of allowed offsets.
 */
#include "engine/excel/workbook_removal.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/cfb/compound_file.h"
#include "engine/check/removal.h"
#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/opened_document.h"
#include "tests/support/test_records.h"

namespace zurn {
namespace {

using test::BiffStream;
using test::CompoundBuilder;
using test::OpenedDocument;

const auto kSig = test::SeededSignature(51);
const char* const kModule = "_VBA_PROJECT_CUR/VBA/Module1";

// A workbook document opened as the check leaves it for removal, with the
// module recorded the way the inspection records it.
struct Workbook {
  // The file is built before layout() is read and before doc opens it, so `before` keeps an
  // untouched copy to diff against.
  Workbook(CompoundBuilder& b, const std::string& modulePath, uint8_t vbaCurFlag)
      : before(b.Build()), layout(b.layout()), doc(before) {
    EXPECT_TRUE(doc.Open());
    FreeCompoundTables(doc.ctx);  // the check released them; the remover loads its own
    const auto& m = layout.Entry(modulePath);
    doc.ctx.projectModule = ModuleStream{m.start, m.size};
    doc.flags.vbaCurFlag = vbaCurFlag;
  }
  const std::vector<uint8_t>& after() { return doc.file.bytes(); }
  // File offsets of every byte of a built stream.
  std::set<uint64_t> StreamOffsets(const std::string& path) const {
    // Maps each logical byte of the stream to its file offset, so allowed writes can be listed
    // even when the stream's sectors are scattered.
    std::set<uint64_t> out;
    const auto& e = layout.Entry(path);
    for (uint32_t i = 0; i < e.size; ++i) out.insert(layout.StreamByteOffset(e, i));
    return out;
  }
  // Offsets where the file changed.
  std::set<uint64_t> Changed() {
    std::set<uint64_t> out;
    EXPECT_EQ(after().size(), before.size()) << "the length never changes";
    // Only indexes both vectors share are compared, so a length mismatch is reported above without
    // reading out of bounds.
    for (size_t i = 0; i < before.size() && i < after().size(); ++i) {
      if (before[i] != after()[i]) out.insert(i);
    }
    return out;
  }
  bool StreamIsZero(const std::string& path) {
    const auto& e = layout.Entry(path);
    for (uint32_t i = 0; i < e.size; ++i) {
      if (after()[layout.StreamByteOffset(e, i)] != 0) return false;
    }
    return true;
  }

  std::vector<uint8_t> before;
  test::CompoundLayout layout;
  OpenedDocument doc;
};

// Bof, `recordsBefore` other records, ObProj, Eof.
BiffStream Workbook97(int recordsBefore) {
  BiffStream s;
  s.Bof();
  for (int i = 0; i < recordsBefore; ++i) s.Record(0x0042, 2);
  s.ObProj().Eof();
  return s;
}

std::vector<uint8_t> ModuleBytes(size_t size) {
  auto bytes = test::FillerBytes(size);
  test::PlaceSignature(bytes, size / 2, kSig);
  return bytes;
}

void BuildExcel97(CompoundBuilder& b, const BiffStream& workbook, size_t moduleSize) {
  b.AddStream("Workbook", workbook.bytes());
  b.AddStream("_VBA_PROJECT_CUR/PROJECT", test::FillerBytes(200));
  b.AddStream("_VBA_PROJECT_CUR/VBA/dir", test::FillerBytes(300));
  b.AddStream(kModule, ModuleBytes(moduleSize));
}

TEST(WorkbookRemoval, Excel97ZerosTheModuleAndBlanksObProjOnly) {
  // 1500 bytes should land in the mini-stream and 6000 in regular sectors, so both wipe paths are
  // run.
  for (size_t moduleSize : {size_t{1500}, size_t{6000}}) {  // mini-stream and regular sectors
    CompoundBuilder b;
    const BiffStream wb = Workbook97(5);
    BuildExcel97(b, wb, moduleSize);
    Workbook w(b, kModule, 1);
    EXPECT_EQ(RemoveWorkbookMacros(w.doc.ctx), RemovalResult::MacroRemoved) << moduleSize;
    EXPECT_TRUE(w.StreamIsZero(kModule));

    auto allowed = w.StreamOffsets(kModule);
    const auto& book = w.layout.Entry("Workbook");
    // ObProj's offset in the Workbook stream: a 4-byte Bof header plus a 16-byte body makes 20,
    // and five 6-byte records (4-byte header, 2 data bytes) add 30, giving 50.
    const uint32_t obProjAt = 4 + 16 + 5 * 6;
    // ObProj is blanked by zeroing its whole 4-byte header; these four bytes are the only writes
    // outside the module that are allowed.
    for (uint32_t i = 0; i < 4; ++i) {
      const uint64_t at = w.layout.StreamByteOffset(book, obProjAt + i);
      EXPECT_EQ(w.after()[at], 0);
      allowed.insert(at);
    }
    for (uint64_t at : w.Changed()) EXPECT_TRUE(allowed.count(at)) << "stray write at " << at;
    EXPECT_TRUE(w.doc.ctx.fatSectorList.empty());
    EXPECT_TRUE(w.doc.ctx.miniFat.empty());
  }
}

TEST(WorkbookRemoval, Excel97ObProjMustBeAmongTheFirst128Records) {
  struct Case {
    int recordsBefore;  // after Bof
    RemovalResult expected;
  } cases[] = {{126, RemovalResult::MacroRemoved}, {127, RemovalResult::NotRemovable}};
  for (const Case& c : cases) {
    CompoundBuilder b;
    BuildExcel97(b, Workbook97(c.recordsBefore), 3000);
    Workbook w(b, kModule, 1);
    EXPECT_EQ(RemoveWorkbookMacros(w.doc.ctx), c.expected) << c.recordsBefore;
    // The wipe happens even when NotRemovable is returned, because the module is cleared before
    // the record walk.
    EXPECT_TRUE(w.StreamIsZero(kModule)) << "the module is wiped before ObProj is looked for";
  }
}

TEST(WorkbookRemoval, Excel97FailuresAreNotRemovable) {
  {  // a record longer than 8320 bytes stops the record walk
    BiffStream wb;
    wb.Bof().Record(0x0042, 8321).ObProj().Eof();
    CompoundBuilder b;
    BuildExcel97(b, wb, 3000);
    Workbook w(b, kModule, 1);
    EXPECT_EQ(RemoveWorkbookMacros(w.doc.ctx), RemovalResult::NotRemovable);
  }
  {  // no "Workbook" entry at all: the directory runs out
    CompoundBuilder b;
    b.AddStream("Book", Workbook97(2).bytes());
    b.AddStream(kModule, ModuleBytes(3000));
    Workbook w(b, kModule, 1);
    EXPECT_EQ(RemoveWorkbookMacros(w.doc.ctx), RemovalResult::NotRemovable);
    EXPECT_TRUE(w.StreamIsZero(kModule));
  }
  {  // a write that fails
    CompoundBuilder b;
    BuildExcel97(b, Workbook97(2), 3000);
    Workbook w(b, kModule, 1);
    w.doc.file.FailWrites(true);
    EXPECT_EQ(RemoveWorkbookMacros(w.doc.ctx), RemovalResult::NotRemovable);
    EXPECT_TRUE(w.doc.ctx.fatSectorList.empty());
  }
  {  // tables that cannot be loaded
    CompoundBuilder b;
    BuildExcel97(b, Workbook97(2), 3000);
    Workbook w(b, kModule, 1);
    // A FAT sector count larger than the file can hold makes table loading fail. The file must
    // then be unchanged and any partly loaded table released.
    w.doc.ctx.fatSectorCount = 3000;  // more FAT sectors than the file holds
    EXPECT_EQ(RemoveWorkbookMacros(w.doc.ctx), RemovalResult::NotRemovable);
    EXPECT_TRUE(w.Changed().empty());
    EXPECT_TRUE(w.doc.ctx.fatSectorList.empty());
  }
}

TEST(WorkbookRemoval, Excel97ObProjBlankedByAnEarlierPassCountsAsDisabled) {
  BiffStream wb;
  // A record of type 0 and length 0 is how a zeroed ObProj header reads. Meeting it counts as
  // already disabled rather than as a missing ObProj.
  wb.Bof().Record(0x0042, 2).Record(0x0000, 0).Eof();  // ObProj as the first pass left it
  CompoundBuilder b;
  BuildExcel97(b, wb, 3000);
  Workbook w(b, kModule, 1);
  EXPECT_EQ(RemoveWorkbookMacros(w.doc.ctx), RemovalResult::MacroRemoved);
  EXPECT_TRUE(w.StreamIsZero(kModule));
  const auto inModule = w.StreamOffsets(kModule);
  for (uint64_t at : w.Changed()) EXPECT_TRUE(inModule.count(at)) << "stray write at " << at;
}

TEST(WorkbookRemoval, Excel97ModuleSizeZeroWipesNothingButStillBlanksObProj) {
  CompoundBuilder b;
  BuildExcel97(b, Workbook97(0), 3000);
  Workbook w(b, kModule, 1);
  // With size 0 nothing in the module is written, so the single changed byte checked below must
  // come from the ObProj blanking.
  w.doc.ctx.projectModule.size = 0;
  EXPECT_EQ(RemoveWorkbookMacros(w.doc.ctx), RemovalResult::MacroRemoved);
  const auto& book = w.layout.Entry("Workbook");
  // ObProj's header D3 00 00 00 follows the 20-byte Bof: only its type byte differs.
  EXPECT_EQ(w.Changed(), std::set<uint64_t>{w.layout.StreamByteOffset(book, 20)});
}

TEST(WorkbookRemoval, Excel5BlanksEntriesTextAndBumpsHeaderByte) {
  test::Excel5Module m;
  m.entryCount = 3;
  m.text = test::FillerBytes(5000);
  test::PlaceSignature(m.text, 100, kSig);
  m.headerByte1 = 0xFF;
  const char* const path = "_VBA_PROJECT/0a1b2c3d4";
  CompoundBuilder b;
  b.AddStream("Book", BiffStream().Bof().Eof().bytes());
  b.AddStream(path, m.Build());
  b.AddStream("_VBA_PROJECT/0a1b2c3d5", m.Build());
  // The second stream holds the same bytes but is not the recorded module. The stray-write check
  // below proves it stays untouched.
  Workbook w(b, path, 0);

  EXPECT_EQ(RemoveWorkbookMacros(w.doc.ctx), RemovalResult::MacroRemoved);

  // Expected module: the built bytes with the three stated changes.
  std::vector<uint8_t> expected = m.Build();
  // Header byte 1 goes from the built 0xFF to 0x00.
  expected[1] = 0x00;
  // Each of the three 12-byte entries, which follow a 2-byte field at EntriesPos(), is replaced by
  // this fixed blank pattern.
  const uint8_t blank[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  for (uint32_t k = 0; k < 3; ++k) {
    std::copy(blank, blank + 12, expected.begin() + m.EntriesPos() + 2 + 12 * k);
  }
  std::fill_n(expected.begin() + m.TextPos(), 5000, uint8_t{0});

  const auto& e = w.layout.Entry(path);
  std::vector<uint8_t> module(e.size);
  for (uint32_t i = 0; i < e.size; ++i) module[i] = w.after()[w.layout.StreamByteOffset(e, i)];
  EXPECT_EQ(module, expected);
  const auto inModule = w.StreamOffsets(path);
  for (uint64_t at : w.Changed()) EXPECT_TRUE(inModule.count(at)) << "stray write at " << at;
  EXPECT_TRUE(w.doc.ctx.fatSectorList.empty());
}

TEST(WorkbookRemoval, Excel5ModuleThatCannotBeFollowedIsNotRemovableAndUntouched) {
  test::Excel5Module m;
  m.text = test::FillerBytes(300);
  auto bytes = m.Build();
  // The 32-bit value at byte 10 points far past the stream. The remover must refuse the module
  // before writing anything, so Changed() stays empty.
  test::SetU32(bytes, 10, 0x40000000);  // A points far past the stream
  CompoundBuilder b;
  b.AddStream("_VBA_PROJECT/0a1b2c3d4", bytes);
  Workbook w(b, "_VBA_PROJECT/0a1b2c3d4", 0);
  EXPECT_EQ(RemoveWorkbookMacros(w.doc.ctx), RemovalResult::NotRemovable);
  EXPECT_TRUE(w.Changed().empty());
  EXPECT_TRUE(w.doc.ctx.fatSectorList.empty());
}

}  // namespace
}  // namespace zurn

#include "engine/check/document_dispatch.h"

namespace zurn {
namespace {

TEST(WorkbookRemoval, Excel5InfectedModuleRemovedThenTheCheckFindsNoMacros) {
  test::Excel5Module m;
  m.entryCount = 4;
  m.text = test::FillerBytes(3000);
  test::PlaceSignature(m.text, 700, kSig);
  CompoundBuilder b;
  b.AddStream("Book", BiffStream().Bof().Anchor().Eof().bytes());
  b.AddStream("_VBA_PROJECT/dir", test::FillerBytes(100));
  b.AddStream("_VBA_PROJECT/0a1b2c3d4", m.Build());
  MemoryFile file(b.Build());
  VirusTable table;
  table.records = {test::MakeRecord(kSig, "Excel.Module")};
  FileFlags flags;
  ScanContext ctx(file, table, flags);
  // Inspectors that always report Clean, so any Infected verdict can only come from the workbook
  // module's signature.
  MacroInspectors none{[](ScanContext&) { return CheckResult::Clean; },
                       [](ScanContext&) { return CheckResult::Clean; },
                       [](ScanContext&) { return CheckResult::Clean; }};

  CheckDocumentWith(ctx, none);
  ASSERT_EQ(ctx.result, CheckResult::Infected);
  ASSERT_EQ(ctx.hasVbaOrWorkbook, 1);
  // A vbaCurFlag of 0 after the check leads RemoveWorkbookMacros down the same Excel 5 path tested
  // above.
  ASSERT_EQ(flags.vbaCurFlag, 0);
  EXPECT_EQ(RemoveWorkbookMacros(ctx), RemovalResult::MacroRemoved);
  // The second check runs on the same context and file. NoMacros shows the wiped module and
  // blanked entries are no longer recognised as macros.
  CheckDocumentWith(ctx, none);
  EXPECT_EQ(ctx.result, CheckResult::NoMacros);
}

}  // namespace
}  // namespace zurn
