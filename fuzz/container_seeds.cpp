// Seeds of the container readers' target: a few containers of each kind,
// built by the test builders, each behind the byte that picks its reader.
#include <string>

#include "engine/containers/container_reader.h"
#include "fuzz/seed_documents.h"
#include "tests/support/compound_builder.h"
#include "tests/support/container_builder.h"
#include "tests/support/excel_builder.h"

namespace zurn::fuzz {
namespace {

using namespace zurn::test;

// Gives the reader's position in AllContainerReaders, the byte the fuzz target reduces modulo the
// reader count to pick a reader. A kind that names no reader falls back to index 0, the first
// reader.
uint8_t ReaderIndex(std::string_view kind) {
  const auto readers = containers::AllContainerReaders();
  for (size_t k = 0; k < readers.size(); ++k) {
    if (readers[k].kind == kind) return static_cast<uint8_t>(k);
  }
  return 0;
}

// The seed is named "containers-<kind>-<name>", so Seed("rtf", "objects.rtf", ...) is written as
// "containers-rtf-objects.rtf". Its bytes are the reader's index byte followed by the container.
// It is marked NotChecked because no check result applies.
SeedDocument Seed(std::string_view kind, const std::string& name, const std::vector<uint8_t>& bytes) {
  SeedDocument seed{"containers-" + std::string(kind) + "-" + name, {ReaderIndex(kind)}, CheckResult::NotChecked};
  seed.bytes.insert(seed.bytes.end(), bytes.begin(), bytes.end());
  return seed;
}

// Copies the characters without a terminating zero.
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// The same inner bytes go into the stream twice: once zlib-compressed in one record and once as
// they are in a second record of the same type.
std::vector<uint8_t> PowerPointFile(const std::vector<uint8_t>& inner) {
  std::vector<uint8_t> stream;
  // The length 8 + 4 is the size of the record appended next together with the four zero bytes
  // after it.
  AppendPptRecord(stream, 0xF, 0, 0x03E8, 8 + 4);
  AppendPptRecord(stream, 0, 0, 0x03E9, 4);
  stream.insert(stream.end(), 4, 0);
  const std::vector<uint8_t> packed = ZlibCompress(inner);
  // The length counts the 4-byte size prefix as well as the compressed bytes.
  AppendPptRecord(stream, 0, 1, 0x1011, static_cast<uint32_t>(4 + packed.size()));
  const uint32_t size = static_cast<uint32_t>(inner.size());
  // The uncompressed size is written low byte first, so a size of 0x1234 becomes 34 12 00 00.
  for (int k = 0; k < 4; ++k) stream.push_back(static_cast<uint8_t>(size >> (8 * k)));
  stream.insert(stream.end(), packed.begin(), packed.end());
  AppendPptRecord(stream, 0, 0, 0x1011, size);
  stream.insert(stream.end(), inner.begin(), inner.end());
  CompoundBuilder b;
  b.AddStream("PowerPoint Document", stream);
  return b.Build();
}

// Only version 0x0600 sets biff8, so the "Book" seed builds its bound-sheet name without it.
std::vector<uint8_t> WorkbookFile(uint16_t version, const char* streamName) {
  const bool biff8 = version == 0x0600;
  BiffStream sheet;
  sheet.Record(kBiffBof, BofData(version, 0x0040)).Record(0x0006, 20).Eof();
  // The probe only measures size. It has the same records as the globals, with offset 0 in place
  // of the real one, so probe.size() is where the globals end and the sheet begins.
  BiffStream probe;
  probe.Record(kBiffBof, BofData(version, 5)).Record(0x0085, BoundSheetData(0, 2, 1, "Auto_Open", biff8)).Eof();
  BiffStream globals;
  globals.Record(kBiffBof, BofData(version, 5))
      .Record(0x0085, BoundSheetData(static_cast<uint32_t>(probe.size()), 2, 1, "Auto_Open", biff8))
      .Eof();
  std::vector<uint8_t> stream = globals.bytes();
  // The sheet is appended right after the globals, at the offset the bound-sheet record gives.
  stream.insert(stream.end(), sheet.bytes().begin(), sheet.bytes().end());
  CompoundBuilder b;
  b.AddStream(streamName, stream);
  return b.Build();
}

}  // namespace

std::vector<SeedDocument> ContainerReaderSeeds() {
  // Every container below wraps this same small compound document, either directly or through the
  // ActiveMime blob built from it.
  const std::vector<uint8_t> inner = SmallCompound("SEED-MACRO");
  const std::vector<uint8_t> mso = ActiveMimeBlob(inner);
  std::vector<SeedDocument> seeds;
  seeds.push_back(Seed("activemime", "word.mso", mso));
  // This second blob differs from the first only in the extra argument passed to ActiveMimeBlob.
  seeds.push_back(Seed("activemime", "excel.mso", ActiveMimeBlob(inner, 0x22A)));
  // The ActiveMime blob is base64-encoded inside binData named editdata.mso, so the reader has to
  // decode it twice to reach the inner document.
  seeds.push_back(Seed("officexml", "word2003.xml",
                       Text(WordXml("<w:body><w:p/></w:body><w:docSuppData><w:binData w:name=\"editdata.mso\">" +
                                    Base64Lines(mso) + "</w:binData></w:docSuppData>"))));
  seeds.push_back(Seed("officexml", "flatopc.xml",
                       Text(FlatOpcXml("<pkg:part pkg:name=\"/word/vbaProject.bin\"><pkg:binaryData>" +
                                       Base64Lines(inner) + "</pkg:binaryData></pkg:part>"))));
  const std::vector<uint8_t> package = Ole1EmbeddedObject("Package", PackageNative("a.doc", inner));
  // Two objects go in, one as hex text and one as raw bytes after \bin. The \bin count is the
  // exact size of the package, so the braces after it close the object data, the object and the
  // rtf group.
  std::vector<uint8_t> rtf = Text("{\\rtf1{\\object{\\*\\objdata " + HexLines(Ole1EmbeddedObject("Word.Document.8", inner)) +
                                  "}}{\\object{\\*\\objdata \\bin" + std::to_string(package.size()) + " ");
  rtf.insert(rtf.end(), package.begin(), package.end());
  rtf.insert(rtf.end(), {'}', '}', '}'});
  seeds.push_back(Seed("rtf", "objects.rtf", rtf));
  seeds.push_back(Seed("powerpoint", "storages.ppt", PowerPointFile(inner)));
  {
    CompoundBuilder b;
    b.AddStream("WordDocument", Text("text"));
    // One OLE native stream holds a Package that names the file a.doc, and the other holds the
    // inner document bare.
    b.AddStream("ObjectPool/_1/\x01Ole10Native", Ole10NativeStream(PackageNative("a.doc", inner)));
    b.AddStream("ObjectPool/_2/\x01Ole10Native", Ole10NativeStream(inner));
    seeds.push_back(Seed("packager", "objects.doc", b.Build()));
  }
  {
    CompoundBuilder b;
    // Attachment #00000000 has the inner document in one stream and the text "a.doc" in another.
    // Attachment #00000001 carries the ActiveMime blob inside a nested attachment.
    b.AddStream("__attach_version1.0_#00000000/__substg1.0_37010102", inner);
    b.AddStream("__attach_version1.0_#00000000/__substg1.0_3704001E", Text("a.doc"));
    b.AddStream("__attach_version1.0_#00000001/__substg1.0_3701000D/__attach_version1.0_#00000000/__substg1.0_37010102",
                mso);
    seeds.push_back(Seed("msg", "attachments.msg", b.Build()));
  }
  // There is one workbook in each format, each in the stream name its version uses.
  seeds.push_back(Seed("excel4", "biff8.xls", WorkbookFile(0x0600, "Workbook")));
  seeds.push_back(Seed("excel4", "biff5.xls", WorkbookFile(0x0500, "Book")));
  // These bytes mix ';', CR, LF and 0x1B, so SylkEscaped has each of them to encode. ALERT("a;b")
  // also puts a ';' inside a string.
  const std::vector<uint8_t> escaped{'E', 'X', 'E', 'C', ';', '\r', '\n', 0x1B};
  seeds.push_back(Seed("sylk", "macro.slk",
                       Text(SylkSheet({"ALERT(\"a;b\")", "CALL(\"" + SylkEscaped(escaped) + "\x1BNA\")", "HALT()"}))));
  // This sheet is built with the flag false and holds only a SUM formula.
  seeds.push_back(Seed("sylk", "worksheet.slk", Text(SylkSheet({"SUM(R1C1:R2C1)"}, false))));
  return seeds;
}

}  // namespace zurn::fuzz
