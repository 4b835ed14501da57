/*
 * Assembles the shared list of infected container samples. One infected document is wrapped in
 * each container form by the builders, while the Excel 4.0 forms carry the raw signature instead.
 * Each sample pairs a kind and a usual file name with the bytes and with the inner path where the
 * find should be reported. The ActiveMime blob is reused by three forms, and the .docm bytes are
 * reused under a name without an OOXML extension.
 */
#include "tests/support/container_kinds.h"

#include "tests/support/compound_builder.h"
#include "tests/support/container_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/ooxml_builder.h"
#include "tests/support/zip_builder.h"

namespace zurn::test {
namespace {

// A BIFF8 workbook whose one macro sheet holds the signature in a formula record.
std::vector<uint8_t> MacroWorkbook(const std::array<uint8_t, kSignatureLength>& signature) {
  // The signature sits at offset 20 of 64 filler bytes, so the only signature in the record is the
  // one placed there.
  std::vector<uint8_t> code = FillerBytes(64);
  PlaceSignature(code, 20, signature);
  BiffStream sheet;
  sheet.Record(kBiffBof, BofData(0x0600, 0x0040)).Record(0x0006, code).Eof();
  // The BoundSheet's first field is the stream position of the sheet's BOF, which equals the size
  // of the globals. That size does not depend on the value written, so a first build with 0
  // measures it and the second build writes the right position.
  const auto globals = [](uint32_t at) {
    BiffStream g;
    g.Record(kBiffBof, BofData(0x0600, 5)).Record(0x0085, BoundSheetData(at, 1, 1, "Macro1", true)).Eof();
    return g.bytes();
  };
  std::vector<uint8_t> stream = globals(static_cast<uint32_t>(globals(0).size()));
  // The sheet substream follows the globals directly, at the position just written.
  stream.insert(stream.end(), sheet.bytes().begin(), sheet.bytes().end());
  CompoundBuilder b;
  b.AddStream("Workbook", stream);
  return b.Build();
}

// A single-file web page whose "editdata.mso" part is the ActiveMime blob.
std::string WebArchive(const std::vector<uint8_t>& mso) {
  return "MIME-Version: 1.0\r\nX-Document-Type: Document\r\nContent-Type: multipart/related; "
         "boundary=\"----=_NextPart_01\"\r\n\r\nThis document is a Single File Web Page.\r\n\r\n"
         "------=_NextPart_01\r\nContent-Location: file:///C:/Doc1.htm\r\nContent-Transfer-Encoding: "
         "quoted-printable\r\nContent-Type: text/html; charset=\"us-ascii\"\r\n\r\n<html>hi</html>\r\n\r\n"
         "------=_NextPart_01\r\nContent-Location: file:///C:/Doc1_files/editdata.mso\r\n"
         "Content-Transfer-Encoding: base64\r\nContent-Type: application/x-mso\r\n\r\n" +
         Base64Lines(mso) + "\r\n------=_NextPart_01--\r\n";
}

}  // namespace

std::vector<ContainerKindSample> ContainerKindSamples(const std::vector<uint8_t>& infected,
                                                      const std::array<uint8_t, kSignatureLength>& signature) {
  const std::vector<uint8_t> mso = ActiveMimeBlob(infected);

  std::vector<uint8_t> ppt;
  const std::vector<uint8_t> packed = ZlibCompress(infected);
  // Instance 1, with a length that covers the four zero bytes and the zlib data following the
  // header.
  AppendPptRecord(ppt, 0, 1, 0x1011, static_cast<uint32_t>(4 + packed.size()));
  ppt.insert(ppt.end(), 4, 0);
  ppt.insert(ppt.end(), packed.begin(), packed.end());
  CompoundBuilder pptFile;
  pptFile.AddStream("PowerPoint Document", ppt);

  CompoundBuilder packager;
  packager.AddStream("ObjectPool/_1/\x01Ole10Native", Ole10NativeStream(PackageNative("a.doc", infected)));

  CompoundBuilder msg;
  // The attachment's data and its name sit in the same attachment storage. The expected inner path
  // uses the name a.doc rather than the stream's name.
  msg.AddStream("__attach_version1.0_#00000000/__substg1.0_37010102", infected);
  msg.AddStream("__attach_version1.0_#00000000/__substg1.0_3704001E", Text("a.doc"));

  // The signature goes in raw, between the formula tags, not inside a VBA project.
  std::vector<uint8_t> macroSheet = Text("<xm:macrosheet><f>");
  macroSheet.insert(macroSheet.end(), signature.begin(), signature.end());
  const std::vector<uint8_t> sheetEnd = Text("</f></xm:macrosheet>");
  macroSheet.insert(macroSheet.end(), sheetEnd.begin(), sheetEnd.end());

  // Built once and used twice: as minutes.docm and again as minutes.bak.
  const std::vector<uint8_t> docm = BuildZip(WordPackageParts({{"word/vbaProject.bin", infected}}));
  return {
      {"ooxml", "minutes.docm", docm, "word/vbaProject.bin"},
      {"ooxml macro sheet", "sums.xlsm", BuildZip({{"xl/macrosheets/sheet1.xml", macroSheet}}),
       "xl/macrosheets/sheet1.xml"},
      {"renamed ooxml", "minutes.bak", docm, "word/vbaProject.bin"},
      {"activemime", "editdata.mso", mso, "content"},
      {"word 2003 xml", "letter.xml",
       Text(WordXml("<w:docSuppData><w:binData w:name=\"editdata.mso\">" + Base64Lines(mso) +
                    "</w:binData></w:docSuppData>")),
       "editdata.mso/content"},
      {"flat opc", "flat.xml",
       Text(FlatOpcXml("<pkg:part pkg:name=\"/word/vbaProject.bin\"><pkg:binaryData>" + Base64Lines(infected) +
                       "</pkg:binaryData></pkg:part>")),
       "word/vbaProject.bin"},
      {"web archive", "page.mht", Text(WebArchive(mso)), "editdata.mso/content"},
      {"rtf", "object.rtf",
       Text("{\\rtf1{\\object{\\*\\objdata " + HexLines(Ole1EmbeddedObject("Word.Document.8", infected)) + "}}}"),
       "object1"},
      {"powerpoint", "show.ppt", pptFile.Build(), "PowerPoint Document/record@0"},
      {"packager", "holder.doc", packager.Build(), "ObjectPool/_1/\x01Ole10Native"},
      {"outlook msg", "mail.msg", msg.Build(), "__attach_version1.0_#00000000/a.doc"},
      {"excel4", "macros.xls", MacroWorkbook(signature), "Workbook/Macro1"},
      // The signature's bytes written as SYLK escapes in a formula: decoded by the reader.
      {"sylk", "macros.slk", Text(SylkSheet({"ALERT(\"" + SylkEscaped(signature) + "\")", "HALT()"})), "formulas"},
  };
}

}  // namespace zurn::test
