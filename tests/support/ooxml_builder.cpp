/*
 * Builds the parts of a small macro-enabled Word package for tests: a vbaProject.bin compound file
 * with "VBA" and "PROJECT" at its root, the fixed package members, and module source text with a
 * signature spliced in. The project part reuses the dir records and module streams of the ovba
 * builder, so it differs from AddPublishedProject in having no enclosing storage and a PROJECT
 * stream that also names Module1.
 */
#include "tests/support/ooxml_builder.h"

#include <string>

#include "tests/support/compound_builder.h"

namespace zurn::test {

std::vector<uint8_t> BuildVbaProjectPart(const std::vector<PublishedModule>& modules) {
  CompoundBuilder b;
  b.AddStorage("VBA");
  b.AddStream("VBA/dir", CompressContainer(BuildDirRecords(modules)));
  b.AddStream("VBA/_VBA_PROJECT", {0xCC, 0x61, 0xFF, 0xFF, 0x00, 0x00, 0x00});
  // Each module stream is named by m.name, the same text its MODULESTREAMNAME record carries.
  for (const PublishedModule& m : modules) b.AddStream("VBA/" + m.name, BuildPublishedModuleStream(m), m.placement);
  b.AddStream("PROJECT", Text("ID=\"{00000000-0000-0000-0000-000000000000}\"\r\nModule=Module1\r\n"));
  return b.Build();
}

std::vector<ZipMember> WordPackageParts(std::vector<ZipMember> extra) {
  std::vector<ZipMember> parts = {
      {"[Content_Types].xml",
       Text("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
            "<Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/vnd.ms-word.document.macroEnabled.main+xml\"/></Types>")},
      {"_rels/.rels", Text("<?xml version=\"1.0\"?><Relationships/>")},
      {"word/document.xml", Text("<?xml version=\"1.0\"?><w:document><w:body><w:p><w:r><w:t>Minutes of the "
                                 "meeting</w:t></w:r></w:p></w:body></w:document>")},
      {"word/_rels/document.xml.rels", Text("<?xml version=\"1.0\"?><Relationships/>")},
      {"word/media/image1.png", std::vector<uint8_t>(5000, 0x89), /*deflate=*/false},
  };
  // The extra members come after the five fixed ones, in the order given.
  for (ZipMember& m : extra) parts.push_back(std::move(m));
  return parts;
}

std::vector<uint8_t> ModuleSource(const std::vector<uint8_t>& signature) {
  std::string text = "Attribute VB_Name = \"Module1\"\r\nSub AutoOpen()\r\n";
  for (int i = 0; i < 20; ++i) text += "  Call Step" + std::to_string(i) + "\r\n";
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // The header lines are 31 and 16 bytes, so offset 45 falls right after "Sub AutoOpen()" and
  // before its line break; an empty signature inserts nothing.
  bytes.insert(bytes.begin() + 45, signature.begin(), signature.end());
  const std::string end = "End Sub\r\n";
  // End Sub closes the procedure after the twenty Call lines.
  bytes.insert(bytes.end(), end.begin(), end.end());
  return bytes;
}

}  // namespace zurn::test
