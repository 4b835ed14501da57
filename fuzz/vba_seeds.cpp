// Seeds with VBA projects of the published layout. Kept apart from the other
// seeds: the Word builders share names with the Word 6 ones.
#include <string>

#include "fuzz/fuzz_virus_table.h"
#include "fuzz/seed_documents.h"
#include "tests/support/excel_builder.h"
#include "tests/support/ovba_builder.h"
#include "tests/support/word97_builder.h"

namespace zurn::fuzz {
namespace {

// The source is a VB_Name line, Sub AutoOpen, twenty Step lines and End Sub, all ending in CRLF.
std::vector<uint8_t> SourceWith(int signature) {
  std::string text = "Attribute VB_Name = \"Module1\"\r\nSub AutoOpen()\r\n";
  for (int i = 0; i < 20; ++i) text += "  Step " + std::to_string(i) + "\r\n";
  std::vector<uint8_t> bytes(text.begin(), text.end());
  if (signature >= 0) {
    const auto& sig = FuzzSignature(signature);
    // The signature is inserted, not overwritten, so an infected source is 24 bytes longer than
    // the clean one. End Sub is appended only after it.
    bytes.insert(bytes.begin() + 30, sig.begin(), sig.end());
  }
  bytes.insert(bytes.end(), {'E', 'n', 'd', ' ', 'S', 'u', 'b', '\r', '\n'});
  return bytes;
}

std::vector<test::PublishedModule> Modules(int signature) {
  // Module1 stays clean whatever the signature, and only Module2 can be infected.
  return {{"Module1", SourceWith(-1)}, {"Module2", SourceWith(signature), 4500}};
}

}  // namespace

std::vector<uint8_t> PublishedWorkbookSeed(int signature) {
  test::CompoundBuilder b;
  b.AddStream("Workbook", test::BiffStream().Bof().ObProj().Eof().bytes());
  // The Workbook stream gets no extra record between Bof and ObProj, unlike the Excel 97 seed.
  test::AddPublishedProject(b, "_VBA_PROJECT_CUR", Modules(signature));
  return b.Build();
}

std::vector<uint8_t> PublishedWord97Seed(int signature) {
  test::Word97Document d = test::ThreeMacroDocument({}, true, true, false);
  d.published = Modules(signature);
  return test::BuildWord97Document(d).file;
}

// The dir records are given both raw and compressed, since the fuzz target reads its input both
// ways.
std::vector<SeedDocument> VbaLayoutSeeds() {
  using enum CheckResult;
  const auto modules = Modules(kWordSignature);
  return {
      {"dir-records.bin", test::BuildDirRecords(modules), NotChecked},
      {"dir-compressed.bin", test::CompressContainer(test::BuildDirRecords(modules)), NotChecked},
      {"source-compressed.bin", test::CompressContainer(SourceWith(kWordSignature)), NotChecked},
  };
}

}  // namespace zurn::fuzz
