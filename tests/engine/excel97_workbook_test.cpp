// An Excel 97 workbook through the whole road: the check finds the infected
// module, the remover wipes it and blanks ObProj, and the next check finds
// no module that parses.

#include <gtest/gtest.h>

#include "engine/cfb/compound_file.h"
#include "engine/check/document_check.h"
#include "engine/check/removal.h"
#include "engine/vba/vba_macro_check.h"
#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/opened_document.h"
#include "tests/support/test_records.h"
#include "tests/support/vba_builder.h"

namespace zurn {
namespace {

// Both tests plant this signature in a module and register it as the only record, so any Infected
// result traces back to it.
const auto kSig = test::SeededSignature(71);

TEST(Excel97Workbook, InfectedModuleIsFoundRemovedAndGone) {
  std::vector<uint8_t> tail = test::FillerBytes(900);
  // The signature sits at bytes 300 onward of the 900-byte tail, wholly inside Module1; Module2
  // gets plain filler, so only Module1 can match.
  test::PlaceSignature(tail, 300, kSig);
  test::CompoundBuilder b;
  // ObProj follows BOF and a record with a two-byte body; the blanking check below counts its
  // offsets through this exact order.
  b.AddStream("Workbook", test::BiffStream().Bof().Record(0x0042, 2).ObProj().Eof().bytes());
  test::AddVbaProject(b, "_VBA_PROJECT_CUR",
                      {{"Module1", test::BuildVbaModuleStream(tail).bytes},
                       {"Module2", test::BuildVbaModuleStream(test::FillerBytes(400)).bytes}});
  const auto original = b.Build();
  // Module1's start and size, taken from the built layout, are what the check must report and what
  // the remover must zero.
  const auto& module = b.layout().Entry("_VBA_PROJECT_CUR/VBA/Module1");

  test::OpenedDocument doc(original);
  doc.table.records = {test::MakeRecord(kSig, "Excel97.Test")};
  CheckDocument(doc.ctx);
  ASSERT_EQ(doc.ctx.result, CheckResult::Infected);
  EXPECT_EQ(doc.ctx.hasVbaOrWorkbook, 1);
  EXPECT_EQ(doc.flags.vbaCurFlag, 1);
  EXPECT_EQ(doc.ctx.projectModule.start, module.start);
  EXPECT_EQ(doc.ctx.projectModule.size, module.size);

  ASSERT_EQ(RemoveWorkbookMacros(doc.ctx), RemovalResult::MacroRemoved);
  // Removal overwrites in place, so the file keeps its length.
  EXPECT_EQ(doc.file.bytes().size(), original.size());
  for (uint32_t i = 0; i < module.size; ++i) {
    ASSERT_EQ(doc.file.bytes()[b.layout().StreamByteOffset(module, i)], 0) << i;
  }
  const auto& workbook = b.layout().Entry("Workbook");
  for (uint32_t i = 0; i < 4; ++i) {
    // Stream offsets 20 + 6 = 26 through 29 in Workbook must read zero, which is how ObProj's
    // blanking shows.
    EXPECT_EQ(doc.file.bytes()[b.layout().StreamByteOffset(workbook, 20 + 6 + i)], 0);
  }

  // Module2 still parses and is clean: the project answers Clean, and the
  // check, with no "WordDocument" in the file, NoMacros.
  ASSERT_TRUE(doc.Open());
  EXPECT_EQ(InspectVbaProject(doc.ctx).result, CheckResult::Clean);
  // The tables built by Open are released before CheckDocument runs again on the same context.
  FreeCompoundTables(doc.ctx);
  CheckDocument(doc.ctx);
  EXPECT_EQ(doc.ctx.result, CheckResult::NoMacros);
}

// With Module1 the only module, wiping it leaves a project with nothing to parse, so inspection
// answers NoMacros where the two-module test answered Clean.
TEST(Excel97Workbook, OnlyModuleRemovedLeavesAProjectWithNoMacros) {
  std::vector<uint8_t> tail = test::FillerBytes(900);
  test::PlaceSignature(tail, 100, kSig);
  test::CompoundBuilder b;
  b.AddStream("Workbook", test::BiffStream().Bof().ObProj().Eof().bytes());
  test::AddVbaProject(b, "_VBA_PROJECT_CUR", {{"Module1", test::BuildVbaModuleStream(tail).bytes}});
  test::OpenedDocument doc(b.Build());
  doc.table.records = {test::MakeRecord(kSig, "Excel97.Test")};
  CheckDocument(doc.ctx);
  ASSERT_EQ(doc.ctx.result, CheckResult::Infected);
  ASSERT_EQ(RemoveWorkbookMacros(doc.ctx), RemovalResult::MacroRemoved);
  ASSERT_TRUE(doc.Open());
  EXPECT_EQ(InspectVbaProject(doc.ctx).result, CheckResult::NoMacros);
  FreeCompoundTables(doc.ctx);
}

}  // namespace
}  // namespace zurn
