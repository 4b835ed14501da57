/*
 * Builds the main fuzzer's seed documents with the test builders, each paired with the result the
 * check should give against the fuzz virus table. Small recipe helpers make Word 6, Excel 97 and
 * Excel 5 files, where a signature index of -1 means clean. The cyclic variants patch one FAT or
 * mini-FAT entry in the built file so that a chain loops back to its first sector. SeedDocuments
 * gathers these with the Word 97 and published-layout seeds from word97_seeds.cpp and
 * vba_seeds.cpp.
 */
#include "fuzz/seed_documents.h"

#include <algorithm>

#include "fuzz/fuzz_virus_table.h"
#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/vba_builder.h"
#include "tests/support/word6_builder.h"

namespace zurn::fuzz {
namespace {

// The signature overwrites filler, so TextWith(200, word, 50) keeps 200 bytes with the signature
// at 50 to 73.
std::vector<uint8_t> TextWith(size_t length, int signature, size_t at) {
  std::vector<uint8_t> text = test::FillerBytes(length);
  if (signature >= 0) test::PlaceSignature(text, at, FuzzSignature(signature));
  return text;
}

// Only the second macro, FileSave, can carry the signature. Any kind other than 1 also gets
// records placed before the macros.
test::Word6Document Word6Recipe(int signature, uint8_t kind, bool inMini, bool dot, bool encrypted) {
  test::Word6Document d;
  d.kind = kind;
  d.inMini = inMini;
  d.dot = dot;
  d.encrypted = encrypted;
  if (kind != 1) d.recordsBefore = {0x01, 0x00, 0x00};
  d.strings = {"Macro description"};
  d.macros = {test::MakeMacro("AutoOpen", test::FillerBytes(80), 0x5A),
              test::MakeMacro("FileSave", TextWith(200, signature, 50), 0x33),
              test::MakeMacro("Tools", test::FillerBytes(60))};
  d.macros[0].string1 = 0;
  return d;
}

std::vector<uint8_t> Word6(int signature, uint8_t kind, bool inMini, bool dot, bool encrypted) {
  return test::BuildWord6(Word6Recipe(signature, kind, inMini, dot, encrypted)).file;
}

// The "WordDocument" chain's last sector leads back to its first.
std::vector<uint8_t> Word6CyclicStream() {
  test::Word6Built built = test::BuildWord6(Word6Recipe(kWordSignature, 1, false, false, false));
  const std::vector<int32_t>& chain = built.WordDocument().chain;
  // The last sector's FAT entry now points to the first, so the chain never ends. This assumes the
  // chain has at least one sector.
  built.layout.SetFatEntry(built.file, chain.back(), chain.front());
  return built.file;
}

std::vector<uint8_t> Excel97(int signature, bool cyclicModule = false) {
  test::CompoundBuilder b;
  b.AddStream("Workbook", test::BiffStream().Bof().Record(0x0042, 2).ObProj().Eof().bytes());
  test::AddVbaProject(b, "_VBA_PROJECT_CUR",
                      {{"Module1", test::BuildVbaModuleStream(TextWith(900, signature, 300)).bytes},
                       {"Module2", test::BuildVbaModuleStream(test::FillerBytes(400)).bytes}});
  std::vector<uint8_t> file = b.Build();
  if (cyclicModule) {
    // The infected module's (mini-)chain leads back to its first sector.
    const test::BuiltEntry& module = b.layout().Entry("_VBA_PROJECT_CUR/VBA/Module1");
    // The builder puts the module in the mini stream or in regular sectors, so the layout decides
    // which table to patch.
    if (module.inMini) {
      b.layout().SetMiniFatEntry(file, module.chain.back(), module.chain.front());
    } else {
      b.layout().SetFatEntry(file, module.chain.back(), module.chain.front());
    }
  }
  return file;
}

// The signature sits at byte 40 of a 400-byte module text.
std::vector<uint8_t> Excel5Project(int signature) {
  test::Excel5Module module;
  module.text = TextWith(400, signature, 40);
  test::CompoundBuilder b;
  b.AddStream("Book", test::BiffStream().Bof().Anchor().Names(3).Eof().bytes());
  b.AddStream("_VBA_PROJECT/0a1b2c3d4", module.Build());
  return b.Build();
}

// A workbook whose macro sheet hides the signature in a NAME record.
std::vector<uint8_t> Excel5Names(int signature) {
  // The virus's block: exactly fourteen NAME records after a short one.
  test::BiffStream book;
  // After Names(1), the signature's record and 13 more make fourteen, and the clean case has 14
  // plain ones. Clean and infected books thus differ only in that one record.
  book.Bof().Record(0x0042, 2).Anchor().Names(1, 30).Names(1);
  if (signature >= 0) book.Name(FuzzSignature(signature), 10);
  book.Names(signature >= 0 ? 13 : 14).Record(0x0042, 2).Record(0x003C, 100).Eof();
  test::CompoundBuilder b;
  b.AddStream("Book", book.bytes());
  return b.Build();
}

}  // namespace

// The cyclic seeds still expect Infected. not-compound.bin carries the signature in plain bytes
// yet expects NotCompound.
std::vector<SeedDocument> SeedDocuments() {
  const int word = kWordSignature;
  const int excel = kExcelSignature;
  const int never = kNonRemovableSignature;
  using enum CheckResult;
  return {
      {"word6-clean.doc", Word6(-1, 1, false, false, false), Clean},
      {"word6-infected.doc", Word6(word, 1, false, false, false), Infected},
      {"word6-infected-kind2.doc", Word6(word, 2, false, false, false), Infected},
      {"word6-infected-kind3-mini.doc", Word6(word, 3, true, false, false), Infected},
      {"word6-infected-template.dot", Word6(word, 1, false, true, false), Infected},
      {"word6-encrypted.doc", Word6(word, 1, false, false, true), PasswordProtected},
      {"word6-non-removable.doc", Word6(never, 1, false, false, false), Infected},
      {"word97-clean.doc", Word97Seed(-1, false, false, false), Clean},
      {"word97-infected.doc", Word97Seed(word, false, false, false), Infected},
      {"word97-infected-mini-scattered.doc", Word97Seed(word, true, true, false), Infected},
      {"word97-infected-template.dot", Word97Seed(word, false, true, true), Infected},
      {"excel97-clean.xls", Excel97(-1), NoMacros},
      {"excel97-infected.xls", Excel97(excel), Infected},
      {"excel97-non-removable.xls", Excel97(never), Infected},
      {"excel5-project-clean.xls", Excel5Project(-1), NoMacros},
      {"excel5-project-infected.xls", Excel5Project(excel), Infected},
      {"excel5-names-clean.xls", Excel5Names(-1), NoMacros},
      {"excel5-names-infected.xls", Excel5Names(excel), Infected},
      {"word6-cyclic-stream.doc", Word6CyclicStream(), Infected},
      {"word97-cyclic-dir.doc", Word97CyclicDirectory(), Infected},
      {"excel97-cyclic-module.xls", Excel97(excel, true), Infected},
      {"not-compound.bin", TextWith(3000, word, 1500), NotCompound},
      {"published-workbook-infected.xls", PublishedWorkbookSeed(excel), Infected},
      {"published-word97-infected.doc", PublishedWord97Seed(word), Infected},
  };
}

}  // namespace zurn::fuzz
