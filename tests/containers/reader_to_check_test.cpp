// Every kind of container around an infected document: the readers, tried
// on each level as the check tries them, lead the document check (or, for
// macro code, the raw search) to the signature, and the path of inner names
// says where it is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "engine/check/document_check.h"
#include "engine/containers/container_check.h"
#include "engine/search/whole_file_scan.h"
#include "tests/containers/reader_run.h"
#include "tests/support/checked_document.h"
#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/sample_word_documents.h"
#include "tests/support/test_records.h"

namespace zurn::containers::test {
namespace {

using zurn::test::BiffStream;
using zurn::test::CheckedDocument;
using zurn::test::CompoundBuilder;

const auto kSignature = zurn::test::SeededSignature(2201);

// The inner path where the signature is found: the document itself is
// checked first, then every reader that recognises it, depth first.
std::optional<std::string> FindInfection(const std::vector<uint8_t>& bytes, bool macroCode, int depth = 0) {
  CheckedDocument doc(bytes, kSignature, "Test.Inner");
  const CheckResult result = macroCode ? ScanWholeFile(doc.ctx, false) : doc.Check();
  if (result == CheckResult::Infected) return std::string();
  if (macroCode || depth > 4) return std::nullopt;
  const std::span<const uint8_t> head(bytes.data(), std::min(bytes.size(), kRecogniseBytes));
  for (const ContainerReader& reader : AllContainerReaders()) {
    if (!reader.recognise(head)) continue;
    for (const InnerDocument& inner : RunReader(reader.kind, bytes).documents) {
      if (auto below = FindInfection(inner.bytes, inner.macroCode, depth + 1)) {
        return below->empty() ? inner.name : inner.name + "/" + *below;
      }
    }
  }
  return std::nullopt;
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> MacroWorkbook() {
  std::vector<uint8_t> code = zurn::test::FillerBytes(64);
  zurn::test::PlaceSignature(code, 20, kSignature);
  BiffStream sheet;
  sheet.Record(zurn::test::kBiffBof, BofData(0x0600, 0x0040)).Record(0x0006, code).Eof();
  const auto globals = [](uint32_t at) {
    BiffStream g;
    g.Record(zurn::test::kBiffBof, BofData(0x0600, 5)).Record(0x0085, BoundSheetData(at, 1, 1, "Macro1", true)).Eof();
    return g.bytes();
  };
  std::vector<uint8_t> stream = globals(static_cast<uint32_t>(globals(0).size()));
  stream.insert(stream.end(), sheet.bytes().begin(), sheet.bytes().end());
  CompoundBuilder b;
  b.AddStream("Workbook", stream);
  return b.Build();
}

TEST(ReaderToCheck, ASignatureInsideEachKindIsFoundWithItsInnerPath) {
  const std::vector<uint8_t> infected = zurn::test::BuildWord97Sample(kSignature);
  ASSERT_TRUE(FindInfection(infected, false).has_value());
  const std::vector<uint8_t> mso = ActiveMimeBlob(infected);

  std::vector<uint8_t> ppt;
  const std::vector<uint8_t> packed = ZlibCompress(infected);
  AppendPptRecord(ppt, 0, 1, 0x1011, static_cast<uint32_t>(4 + packed.size()));
  ppt.insert(ppt.end(), 4, 0);
  ppt.insert(ppt.end(), packed.begin(), packed.end());
  CompoundBuilder pptFile;
  pptFile.AddStream("PowerPoint Document", ppt);

  CompoundBuilder packager;
  packager.AddStream("ObjectPool/_1/\x01Ole10Native", Ole10NativeStream(PackageNative("a.doc", infected)));

  CompoundBuilder msg;
  msg.AddStream("__attach_version1.0_#00000000/__substg1.0_37010102", infected);
  msg.AddStream("__attach_version1.0_#00000000/__substg1.0_3704001E", Text("a.doc"));

  const struct {
    const char* kind;
    std::vector<uint8_t> file;
    std::string path;
  } cases[] = {
      {"activemime", mso, "content"},
      {"word 2003 xml",
       Text(WordXml("<w:docSuppData><w:binData w:name=\"editdata.mso\">" + Base64Lines(mso) +
                    "</w:binData></w:docSuppData>")),
       "editdata.mso/content"},
      {"flat opc",
       Text(FlatOpcXml("<pkg:part pkg:name=\"/word/vbaProject.bin\"><pkg:binaryData>" + Base64Lines(infected) +
                       "</pkg:binaryData></pkg:part>")),
       "word/vbaProject.bin"},
      {"rtf", Text("{\\rtf1{\\object{\\*\\objdata " + HexLines(Ole1EmbeddedObject("Word.Document.8", infected)) + "}}}"),
       "object1"},
      {"powerpoint", pptFile.Build(), "PowerPoint Document/record@0"},
      {"packager", packager.Build(), "ObjectPool/_1/\x01Ole10Native"},
      {"msg", msg.Build(), "__attach_version1.0_#00000000/a.doc"},
      {"excel4", MacroWorkbook(), "Workbook/Macro1"},
      {"sylk", Text(SylkSheet({"ALERT(\"" + SylkEscaped(kSignature) + "\")", "HALT()"})), "formulas"},
  };
  for (const auto& c : cases) {
    // Not found by the document check alone: only through the readers.
    CheckedDocument plain(c.file, kSignature, "Test.Inner");
    EXPECT_NE(plain.Check(), CheckResult::Infected) << c.kind;
    EXPECT_EQ(FindInfection(c.file, false), c.path) << c.kind;
    // The engine's own container check finds it in the same place.
    CheckedDocument whole(c.file, kSignature, "Test.Inner");
    whole.ctx.result = CheckResult::NotChecked;
    CheckWithContainers(whole.ctx, &CheckDocumentWithProjects);
    EXPECT_EQ(whole.ctx.result, CheckResult::Infected) << c.kind;
    EXPECT_EQ(whole.ctx.inner, c.path) << c.kind;
  }
}

}  // namespace
}  // namespace zurn::containers::test
