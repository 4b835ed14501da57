// Readers of containers told by their first bytes: ActiveMime blobs, Word
// 2003 and Flat OPC XML, RTF objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/containers/reader_run.h"
#include "tests/support/test_paths.h"
#include "tests/support/le_append.h"

namespace zurn::containers::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(ActiveMimeReader, InflatesThePayloadWhereverTheHeaderPutsIt) {
  const std::vector<uint8_t> project = SmallCompound("MSO-MACRO");
  for (size_t at : {size_t{0x32}, size_t{0x22A}, size_t{0x40}}) {
    std::vector<uint8_t> blob = ActiveMimeBlob(project, at);
    if (at == 0x40) blob[0x1E] = blob[0x1F] = 0xFF;  // a wrong field: found by the search
    const ReaderRun run = RunReader("activemime", blob);
    EXPECT_EQ(run.outcome.status, ReadStatus::Done) << at << ": " << run.outcome.reason;
    ASSERT_THAT(run.Names(), ElementsAre("content")) << at;
    EXPECT_EQ(run.documents[0].bytes, project);
  }
  EXPECT_TRUE(ReaderOfKind("activemime").recognise(ActiveMimeBlob(project)));
  EXPECT_FALSE(ReaderOfKind("activemime").recognise(Bytes("ActiveMim")));
}

TEST(ActiveMimeReader, NoPayloadCutPayloadAndBombsAreReported) {
  const std::vector<uint8_t> project = SmallCompound("MSO-MACRO");
  std::vector<uint8_t> cut = ActiveMimeBlob(project);
  cut.resize(cut.size() - 20);
  const std::vector<uint8_t> bomb = ActiveMimeBlob(std::vector<uint8_t>(4u << 20, 0));
  ContainerLimits limits;
  limits.maxRatio = 50;
  const struct {
    const char* what;
    std::vector<uint8_t> blob;
    ReadStatus status;
    const char* reason;
    size_t documents;
  } cases[] = {
      {"no zlib", Bytes("ActiveMime and then plain text that is no zlib stream"), ReadStatus::Damaged, "no zlib", 0},
      {"cut", cut, ReadStatus::Damaged, "cut short", 1},
      {"bomb", bomb, ReadStatus::OverLimit, "times its stored size", 0},
  };
  for (const auto& c : cases) {
    const ReaderRun run = RunReader("activemime", c.blob, limits);
    EXPECT_EQ(run.outcome.status, c.status) << c.what;
    EXPECT_THAT(run.outcome.reason, HasSubstr(c.reason)) << c.what;
    EXPECT_EQ(run.documents.size(), c.documents) << c.what;
  }
}

TEST(OfficeXmlReader, Base64PartsThatMayHoldMacrosAreHandedOverByName) {
  const std::vector<uint8_t> project = SmallCompound("XML-MACRO");
  const std::vector<uint8_t> mso = ActiveMimeBlob(project);
  const std::string word = WordXml("<w:body><w:p/></w:body><w:docSuppData><w:binData w:name=\"editdata.mso\">" +
                                   Base64Lines(mso) + "</w:binData></w:docSuppData>" +
                                   "<w:pict><w:binData w:name=\"wordml://1.png\">iVBORw0KGgo=</w:binData></w:pict>");
  ReaderRun run = RunReader("officexml", Bytes(word));
  EXPECT_EQ(run.outcome.status, ReadStatus::Done) << run.outcome.reason;
  ASSERT_THAT(run.Names(), ElementsAre("editdata.mso"));
  EXPECT_EQ(run.documents[0].bytes, mso);

  const std::string opc = FlatOpcXml(
      "<pkg:part pkg:name=\"/word/document.xml\"><pkg:xmlData><w:document xmlns:w=\"urn:w\"/></pkg:xmlData></pkg:part>"
      "<pkg:part pkg:name=\"/word/vbaProject.bin\" pkg:contentType=\"application/vnd.ms-office.vbaProject\">"
      "<pkg:binaryData><![CDATA[" + Base64Lines(project) + "]]></pkg:binaryData></pkg:part>");
  run = RunReader("officexml", Bytes(opc));
  EXPECT_EQ(run.outcome.status, ReadStatus::Done) << run.outcome.reason;
  ASSERT_THAT(run.Names(), ElementsAre("word/vbaProject.bin"));
  EXPECT_EQ(run.documents[0].bytes, project);

  // Pictures are passed over without costing the budget.
  std::vector<uint8_t> picture = Bytes("\x89PNG\r\n\x1a\n");
  picture.resize(256 * 1024, 0x11);
  ContainerLimits tight;
  tight.maxBytesPerFile = 64 * 1024;
  run = RunReader("officexml",
                  Bytes(WordXml("<w:pict><w:binData w:name=\"wordml://1.png\">" + Base64Lines(picture) +
                                "</w:binData></w:pict><w:binData w:name=\"editdata.mso\">" + Base64Lines(mso) +
                                "</w:binData>")),
                  tight);
  EXPECT_EQ(run.outcome.status, ReadStatus::Done) << run.outcome.reason;
  EXPECT_THAT(run.Names(), ElementsAre("editdata.mso"));

  EXPECT_TRUE(ReaderOfKind("officexml").recognise(Bytes("\xEF\xBB\xBF" + word)));
  EXPECT_TRUE(ReaderOfKind("officexml").recognise(Bytes(opc)));
  EXPECT_FALSE(ReaderOfKind("officexml").recognise(Bytes("<?xml version=\"1.0\"?><html/>")));
}

TEST(OfficeXmlReader, PartsReadWholeWhereverTheParserBlocksAndTextNodesFall) {
  const std::vector<uint8_t> mso = ActiveMimeBlob(SmallCompound("SPLIT"));
  const std::string text = Base64Lines(mso);
  const std::string part = "<w:binData w:name=\"editdata.mso\">" + text + "</w:binData>";
  // The parser takes the file in blocks of a few KB after its first bytes:
  // around 64 KB one ends in turn inside the element's name, its attribute,
  // its text and its end tag.
  constexpr size_t kBlock = 64 * 1024;
  const size_t prefix = WordXml("").size() - std::string("</w:wordDocument>").size();
  for (size_t tail : {size_t{0}, part.size() - 40}) {
    for (size_t at = kBlock - 40; at < kBlock + 40; ++at) {
      // A comment moves the part so that its byte `tail` lies at `at`.
      const std::string xml = WordXml("<!--" + std::string(at - tail - prefix - 7, 'x') + "-->" + part);
      ASSERT_EQ(xml.find("<w:binData") + tail, at);
      const ReaderRun run = RunReader("officexml", Bytes(xml));
      EXPECT_EQ(run.outcome.status, ReadStatus::Done) << at << ": " << run.outcome.reason;
      ASSERT_THAT(run.Names(), ElementsAre("editdata.mso")) << at;
      EXPECT_EQ(run.documents[0].bytes, mso) << at;
    }
  }
  // A comment, a character reference and a CDATA section split the text
  // into several nodes: they still make one part.
  const size_t third = text.size() / 3 / 4 * 4;
  const std::string split = WordXml("<w:binData w:name=\"editdata.mso\">" + text.substr(0, third) + "<!-- c -->" +
                                    text.substr(third, third) + "&#10;<![CDATA[" + text.substr(2 * third) +
                                    "]]></w:binData>");
  const ReaderRun run = RunReader("officexml", Bytes(split));
  EXPECT_EQ(run.outcome.status, ReadStatus::Done) << run.outcome.reason;
  ASSERT_THAT(run.Names(), ElementsAre("editdata.mso"));
  EXPECT_EQ(run.documents[0].bytes, mso);
}

TEST(OfficeXmlReader, OneTextNodeOverTheTextLimitMakesTheFileDamaged) {
  // A picture's text of just over 10 MB: one node is too long, the same
  // text in two nodes (a comment between) is read.
  std::vector<uint8_t> picture = Bytes("\x89PNG\r\n\x1a\n");
  picture.resize(7'300'002, 0);
  std::string text = Base64Lines(picture);
  text.append(10'000'001 - text.size(), '\n');
  const std::vector<uint8_t> mso = ActiveMimeBlob(SmallCompound("AFTER"));
  const std::string after = "<w:binData w:name=\"editdata.mso\">" + Base64Lines(mso) + "</w:binData>";
  std::string halves = text;
  halves.insert(text.size() / 2, "<!---->");
  const struct {
    const char* what;
    std::string xml;
    ReadStatus status;
    size_t documents;
  } cases[] = {
      {"one node", WordXml("<w:binData w:name=\"a.png\">" + text + "</w:binData>" + after), ReadStatus::Damaged, 0},
      {"two nodes", WordXml("<w:binData w:name=\"a.png\">" + halves + "</w:binData>" + after), ReadStatus::Done, 1},
  };
  for (const auto& c : cases) {
    const ReaderRun run = RunReader("officexml", Bytes(c.xml));
    EXPECT_EQ(run.outcome.status, c.status) << c.what << ": " << run.outcome.reason;
    EXPECT_EQ(run.documents.size(), c.documents) << c.what;
  }
}

TEST(OfficeXmlReader, BrokenXmlBadBase64AndEntitiesEndCleanly) {
  const std::vector<uint8_t> mso = ActiveMimeBlob(SmallCompound("X"));
  const std::string good = "<w:binData w:name=\"editdata.mso\">" + Base64Lines(mso) + "</w:binData>";
  // Cut well after the part: the parser hands over what lies before a cut.
  std::string paragraphs;
  for (int k = 0; k < 3000; ++k) paragraphs += "<w:p/>";
  const std::string cut = WordXml(good + "<w:body>" + paragraphs + "</w:body>").substr(0, good.size() + 9000);
  const struct {
    const char* what;
    std::string xml;
    ReadStatus status;
    const char* reason;
    size_t documents;
  } cases[] = {
      {"cut XML", cut, ReadStatus::Damaged, "not well-formed", 1},
      // The text node the cut ends is dropped, not handed over half.
      {"cut inside the part", WordXml(good).substr(0, WordXml("").size() - 17 + good.size() / 2), ReadStatus::Damaged,
       "not well-formed", 0},
      {"bad base64", WordXml("<w:binData w:name=\"editdata.mso\">QWN0$$$$</w:binData>"), ReadStatus::Damaged,
       "base64", 0},
      {"entity expansion",
       "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"AAAAAAAAAAAAAAAA\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
       "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">"
       "<w:binData w:name=\"x\">&b;&b;&b;&b;</w:binData></w:wordDocument>",
       ReadStatus::Done, "", 0},
      {"a declaration only a validating parser minds",
       "<?xml version=\"1.0\"?><!DOCTYPE w:wordDocument [<!ATTLIST w:binData xml:id CDATA #IMPLIED>]>"
       "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">" + good + "</w:wordDocument>",
       ReadStatus::Done, "", 1},
      {"bytes its encoding cannot convert",
       "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><w:wordDocument "
       "xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">\x8C\xBE\xBE\xFF\xFE</w:wordDocument>",
       ReadStatus::Damaged, "not well-formed", 0},
  };
  for (const auto& c : cases) {
    // libxml2's own messages never reach stderr.
    ::testing::internal::CaptureStderr();
    const ReaderRun run = RunReader("officexml", Bytes(c.xml));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.what;
    EXPECT_EQ(run.outcome.status, c.status) << c.what << ": " << run.outcome.reason;
    EXPECT_THAT(run.outcome.reason, HasSubstr(c.reason)) << c.what;
    EXPECT_EQ(run.documents.size(), c.documents) << c.what;
  }
}

TEST(OfficeXmlReader, ExternalEntitiesAreNeverLoaded) {
  // A file on this machine holds a part's base64: were the entity loaded,
  // the reader would hand it over.
  zurn::test::TempDir dir;
  std::ofstream(dir / "part.b64") << Base64Lines(ActiveMimeBlob(SmallCompound("OUTSIDE")));
  const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE w:wordDocument [<!ENTITY x SYSTEM \"file://" +
                          (dir / "part.b64") +
                          "\">]><w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">"
                          "<w:binData w:name=\"editdata.mso\">&x;</w:binData></w:wordDocument>";
  const ReaderRun run = RunReader("officexml", Bytes(xml));
  EXPECT_TRUE(run.documents.empty());
}

TEST(RtfReader, ObjectsInHexInBinaryAndInPackagesAreHandedOverThroughJunk) {
  const std::vector<uint8_t> doc = SmallCompound("RTF-OBJECT");
  const std::vector<uint8_t> word = Ole1EmbeddedObject("Word.Document.8", doc);
  const std::vector<uint8_t> package = Ole1EmbeddedObject("Package", PackageNative("evil.doc", doc));
  std::vector<uint8_t> broken = Bytes("junk before the object ");  // no OLE1 framing at all
  broken.insert(broken.end(), doc.begin(), doc.end());
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Hello\\par"
                    "{\\object\\objemb{\\*\\objclass Word.Document.8}{\\*\\objdata " + HexLines(word) + "}}"
                    "{\\object{\\*\\objdata\n" + HexLines(package).insert(10, "{\\*\\junk 4142}") + " }}"
                    "{\\object{\\*\\objdata \\bin" + std::to_string(broken.size()) + " ";
  rtf.append(broken.begin(), broken.end());
  rtf += "}}{\\object{\\*\\objdata 0102 zz}}}";  // too short to be anything
  const ReaderRun run = RunReader("rtf", Bytes(rtf));
  EXPECT_EQ(run.outcome.status, ReadStatus::Damaged);  // the third object's framing
  EXPECT_THAT(run.outcome.reason, HasSubstr("object3"));
  ASSERT_THAT(run.Names(), ElementsAre("object1", "object2/evil.doc", "object3"));
  for (const auto& d : run.documents) EXPECT_EQ(d.bytes, doc) << d.name;

  EXPECT_TRUE(ReaderOfKind("rtf").recognise(Bytes("{\\rtf1")));
  EXPECT_TRUE(ReaderOfKind("rtf").recognise(Bytes("{\\rtxyz")));  // Word reads these too
  EXPECT_FALSE(ReaderOfKind("rtf").recognise(Bytes("{\\r")));
}

TEST(RtfReader, UnclosedGroupsHugeBinCountsAndTheByteBudgetEndCleanly) {
  const std::vector<uint8_t> doc = SmallCompound("RTF-OBJECT");
  const std::string hex = HexLines(Ole1EmbeddedObject("Word.Document.8", doc));
  ContainerLimits small;
  small.maxBytesPerFile = 1024;
  const struct {
    const char* what;
    std::string rtf;
    ContainerLimits limits;
    ReadStatus status;
    size_t documents;
  } cases[] = {
      {"unclosed object", "{\\rtf1{\\object{\\*\\objdata " + hex, {}, ReadStatus::Done, 1},
      {"bin past the end", "{\\rtf1{\\*\\objdata \\bin99999999999999 abc}}", {}, ReadStatus::Done, 0},
      {"negative bin", "{\\rtf1{\\*\\objdata \\bin-5 " + hex + "}}", {}, ReadStatus::Done, 1},
      {"more closing braces", "}}}}{\\rtf1}}}}{\\*\\objdata " + hex + "}", {}, ReadStatus::Done, 1},
      {"over budget", "{\\rtf1{\\*\\objdata " + hex + "}}", small, ReadStatus::OverLimit, 0},
  };
  for (const auto& c : cases) {
    const ReaderRun run = RunReader("rtf", Bytes(c.rtf), c.limits);
    EXPECT_EQ(run.outcome.status, c.status) << c.what << ": " << run.outcome.reason;
    EXPECT_EQ(run.documents.size(), c.documents) << c.what;
  }
}

// The reader takes the file 64 KiB at a time, whether it reads it or finds
// it in memory: markup, object hex digits and \\bin data cut by the end of
// a block are read as if whole.
TEST(RtfReader, ControlWordsAndObjectDataAcrossTheEndOfABlockAreReadAsWhole) {
  const std::vector<uint8_t> doc = SmallCompound("RTF-OBJECT");
  const std::vector<uint8_t> object = Ole1EmbeddedObject("Word.Document.8", doc);
  const std::string hexObject = "\\'41{\\*\\objdata " + HexLines(object) + "}";
  std::string binObject = "{\\*\\objdata\\bin" + std::to_string(object.size()) + " ";
  binObject.append(object.begin(), object.end());
  binObject += "}";
  constexpr size_t kBlock = 64 * 1024;
  for (const std::string& body : {hexObject, binObject}) {
    for (size_t before = 1; before <= 24; ++before) {  // the block ends this many bytes into the object
      std::string rtf = "{\\rtf1 ";
      rtf.append(kBlock - before - rtf.size(), 'x');
      rtf += body + "}";
      // In memory (looked at in place) and from a file (read block by block).
      for (const ReaderRun& run : {RunReader("rtf", Bytes(rtf)), RunReaderStreamed("rtf", Bytes(rtf))}) {
        EXPECT_EQ(run.outcome.status, ReadStatus::Done) << before << ": " << run.outcome.reason;
        ASSERT_THAT(run.Names(), ElementsAre("object1")) << before;
        EXPECT_EQ(run.documents[0].bytes, doc) << before;
      }
    }
  }
}

// Outside an object the reader takes backslashes 64 bytes at a time and
// reads only what may be \bin, \objdata or hide a backslash: markup that
// only looks like \objdata (after an escaped backslash, inside \'hh or
// \bin data, at the end of a long word or number) starts nothing wherever
// it falls in such a stretch, and the real object after it is read whole.
TEST(RtfReader, WhatOnlyLooksLikeAnObjectStartsNoneAtAnyPlace) {
  const std::vector<uint8_t> doc = SmallCompound("RTF-OBJECT");
  const std::string object = "{\\*\\objdata " + HexLines(Ole1EmbeddedObject("Word.Document.8", doc)) + "}";
  const std::string lookalikes[] = {
      "\\\\objdata 0102",                             // an escaped backslash, then text
      "\\\\\\\\objdata 0102",                     // two of them
      "\\'\\objdata 0102",                           // \'hh takes the backslash
      "\\'4\\\\\\objdata 0102",                  // ... and the first of three
      "\\bin9 \\objdata 0102",                       // \bin data
      "\\abcdefghijklmnopqrstuvwxyzobjdata 0102",    // the end of a long word
      "\\objdatax 0102",                             // a longer word
      "\\bin00000000090000000000000 \\objdata 0102",  // a long number: its first ten digits count
  };
  for (const std::string& lookalike : lookalikes) {
    for (size_t before = 0; before <= 70; ++before) {  // across the 64-byte steps
      std::string rtf = "{\\rtf1 ";
      rtf.append(before, 'x');
      rtf += "{" + lookalike + "}" + object + "}";
      const ReaderRun run = RunReader("rtf", Bytes(rtf));
      EXPECT_EQ(run.outcome.status, ReadStatus::Done) << lookalike << " " << before << ": " << run.outcome.reason;
      ASSERT_THAT(run.Names(), ElementsAre("object1")) << lookalike << " " << before;
      EXPECT_EQ(run.documents[0].bytes, doc) << lookalike << " " << before;
    }
  }
}

}  // namespace
}  // namespace zurn::containers::test
