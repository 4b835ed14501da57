/*
 * Builds the sample tree from a virus table: each infected document carries the signature of a
 * named test record inside filler bytes, in a Word 6, Word 97, Excel 97 or Excel 5 layout, beside
 * a clean Word document and a plain text file. BuildShippedSampleDocuments loads the table from
 * the database next to the built programs, and WriteSampleDocuments puts the documents on disk.
 */
#include "tests/support/sample_documents.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/signatures/virus_database.h"
#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/sample_word_documents.h"
#include "tests/support/test_paths.h"
#include "tests/support/vba_builder.h"

namespace zurn::test {
namespace {

// The first record with exactly that name wins; no match gives nullopt.
std::optional<Signature> Find(const VirusTable& table, std::string_view name) {
  for (const VirusRecord& r : table.records) {
    if (r.Name() == name) return r.signature;
  }
  return std::nullopt;
}

// The signature sits 300 bytes into the source part of the second module of an Excel 97 VBA
// project; the first module holds filler only.
std::vector<uint8_t> Excel97Workbook(const Signature& signature) {
  std::vector<uint8_t> tail = FillerBytes(900);
  PlaceSignature(tail, 300, signature);
  CompoundBuilder b;
  b.AddStream("Workbook", BiffStream().Bof().Record(0x0042, 2).ObProj().Eof().bytes());
  AddVbaProject(b, "_VBA_PROJECT_CUR",
                {{"Module1", BuildVbaModuleStream(FillerBytes(400)).bytes},
                 {"Module2", BuildVbaModuleStream(tail).bytes}});
  return b.Build();
}

// An Excel 5 workbook whose module text carries the signature 200 bytes in.
std::vector<uint8_t> Excel5Workbook(const Signature& signature) {
  Excel5Module module;
  module.text = FillerBytes(600);
  PlaceSignature(module.text, 200, signature);
  CompoundBuilder b;
  b.AddStream("Book", BiffStream().Bof().Anchor().Eof().bytes());
  b.AddStream("_VBA_PROJECT/0a1b2c3d4", module.Build());
  return b.Build();
}

// A block of fourteen defined names, one of them carrying the signature.
std::vector<uint8_t> BookNamesWorkbook(const Signature& signature) {
  BiffStream book;
  book.Bof().Record(0x0042, 2).Anchor().Names(1, 30).Names(1).Name(signature, 10).Names(13);
  book.Record(0x0042, 2).Record(0x003C, 100).Eof();
  CompoundBuilder b;
  b.AddStream("Book", book.bytes());
  return b.Build();
}

std::vector<uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

std::vector<SampleDocument> BuildSampleDocuments(const VirusTable& table, std::string& error) {
  // sig[i] holds the signature named by names[i], so the list below indexes both alike; the list's
  // order is the order a scan of the tree reports.
  const char* const names[] = {"Test.Word6.A",  "Test.W97.Macro", "Test.XL97.Mod",
                               "Test.XL5.Mod",  "Test.Book.Nm",   "TestNR.X!Keep"};
  std::vector<Signature> sig;
  for (const char* name : names) {
    const auto s = Find(table, name);
    if (!s) {
      error = std::string("the virus table has no signature named ") + name;
      return {};
    }
    sig.push_back(*s);
  }
  // TestNR.X!Keep has '!' at index 8, which the reference search treats as not removable, so
  // keep.doc is marked not removable.
  return {
      {"clean_letter.doc", BuildWord6Sample(std::nullopt), "", false},
      {"notes.doc", Text("Meeting notes: plain text, not a compound document.\n"), "", false},
      {"accounts.xls", Excel97Workbook(sig[2]), names[2], true},
      {"excel/budget95.xls", Excel5Workbook(sig[3]), names[3], true},
      {"excel/names95.xls", BookNamesWorkbook(sig[4]), names[4], false},
      {"word/macro6.doc", BuildWord6Sample(sig[0]), names[0], true},
      {"word/macro97.doc", BuildWord97Sample(sig[1]), names[1], true},
      {"word/archive/keep.doc", BuildWord6Sample(sig[5]), names[5], false},
  };
}

std::vector<SampleDocument> BuildShippedSampleDocuments(std::string& error) {
  VirusTable table;
  // Any nonzero return from LoadVirusDatabase counts as failure.
  if (LoadVirusDatabase(BinDir() + "/PXDRV1.OXD", table) != 0) {
    error = "can not load " + BinDir() + "/PXDRV1.OXD";
    return {};
  }
  return BuildSampleDocuments(table, error);
}

bool WriteSampleDocuments(const std::vector<SampleDocument>& documents, const std::string& directory,
                          std::string& error) {
  namespace fs = std::filesystem;
  for (const SampleDocument& d : documents) {
    const fs::path path = fs::path(directory) / d.path;
    std::error_code ec;
    // A folder that cannot be made is not reported here; the file write below then fails and
    // reports it.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(d.bytes.data()), static_cast<std::streamsize>(d.bytes.size()));
    if (!out.flush()) {
      error = "can not write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace zurn::test
