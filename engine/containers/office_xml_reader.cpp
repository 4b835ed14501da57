// Word 2003 XML (w:binData, its "editdata.mso" an ActiveMime blob holding
// the VBA project) and Flat OPC XML (pkg:binaryData of a pkg:part, such as
// /word/vbaProject.bin): base64 parts of one XML file. libxml2's streaming
// reader parses the file; it loads no DTD, reaches no network and leaves
// entities unexpanded, and a text node longer than its default limit (10 MB)
// ends the read as damaged.
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <cstring>
#include <memory>

#include "engine/containers/base64_text.h"
#include "engine/containers/known_readers.h"
#include "engine/containers/part_sink.h"

namespace zurn::containers {
namespace {

constexpr std::string_view kMarks[] = {
    "schemas.microsoft.com/office/word/2003/wordml",
    "schemas.microsoft.com/office/2006/xmlPackage",
};

bool Recognise(std::span<const uint8_t> head) {
  std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text.compare(first, 1, "<") != 0) return false;
  for (std::string_view mark : kMarks) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

int ReadFromSource(void* context, char* buffer, int length) {
  auto* source = static_cast<FileIO*>(context);
  const int64_t got = source->Read(buffer, static_cast<size_t>(length));
  return got < 0 ? -1 : static_cast<int>(got);
}

std::string_view Str(const xmlChar* s) { return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view(); }

std::string AttributeNamed(xmlTextReaderPtr reader, const char* localName) {
  std::string value;
  while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
    if (Str(xmlTextReaderConstLocalName(reader)) == localName) {
      value = Str(xmlTextReaderConstValue(reader));
      break;
    }
  }
  xmlTextReaderMoveToElement(reader);
  return value;
}

// One base64 element being decoded.
struct Part {
  std::string name;
  int depth = -1;  // the element's depth; -1 when none is open
  Base64Text text;
  std::vector<uint8_t> bytes;
  uint64_t stored = 0;
  bool judged = false;    // the first bytes were looked at
  bool skipping = false;  // they showed no document: the rest is passed over
};

// Once the first bytes are in, a part that cannot hold macros is dropped.
void Judge(Part& part) {
  if (part.judged || part.bytes.size() < kRecogniseBytes) return;
  part.judged = true;
  if (WorthReading(std::span<const uint8_t>(part.bytes).first(kRecogniseBytes))) return;
  part.skipping = true;
  std::vector<uint8_t>().swap(part.bytes);
}

void Finish(Part& part, PartSink& sink) {
  if (part.skipping) {
    // A picture or the like: nothing to hand over.
  } else if (part.text.damaged()) {
    sink.Damaged("the base64 data of " + part.name + " is damaged");
  } else {
    part.text.Finish(part.bytes);
    const std::span<const uint8_t> head(part.bytes.data(), std::min(part.bytes.size(), kRecogniseBytes));
    // Pictures and fonts pass; what may hold macros is handed over.
    if (WorthReading(head)) sink.Give(part.name, std::move(part.bytes));
  }
  part = Part();
}

// libxml2 says some errors past the reader's own handler (an encoding it
// cannot convert, an I/O error of the parser) through its generic handler,
// which prints to stderr: silenced on this thread while a file is read.
class QuietGenericErrors {
 public:
  QuietGenericErrors() : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, &Ignore);
  }
  ~QuietGenericErrors() { xmlSetGenericErrorFunc(context_, handler_); }
  QuietGenericErrors(const QuietGenericErrors&) = delete;
  QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

 private:
  static void Ignore(void*, const char*, ...) {}
  xmlGenericErrorFunc handler_;
  void* context_;
};

ReadOutcome Read(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  const QuietGenericErrors quiet;
  PartSink sink(budget, visit);
  if (!source.Seek(0)) {
    sink.Damaged("the file cannot be read");
    return sink.outcome();
  }
  const std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> reader(
      xmlReaderForIO(ReadFromSource, nullptr, &source, nullptr, nullptr,
                     XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeTextReader);
  if (!reader) {
    sink.Damaged("the XML reader cannot start");
    return sink.outcome();
  }
  // The parser recovers from errors so that what was read still counts; an
  // error makes the file damaged.
  bool broken = false;
  xmlTextReaderSetErrorHandler(
      reader.get(),
      [](void* flag, const char*, xmlParserSeverities severity, xmlTextReaderLocatorPtr) {
        if (severity == XML_PARSER_SEVERITY_ERROR) *static_cast<bool*>(flag) = true;
      },
      &broken);
  std::string partName;  // the pkg:part being read
  Part part;
  int status;
  while ((status = xmlTextReaderRead(reader.get())) == 1 && !sink.stopped()) {
    const int type = xmlTextReaderNodeType(reader.get());
    const int depth = xmlTextReaderDepth(reader.get());
    if (type == XML_READER_TYPE_ELEMENT && part.depth < 0) {
      const std::string_view local = Str(xmlTextReaderConstLocalName(reader.get()));
      if (local == "part") {
        partName = AttributeNamed(reader.get(), "name");
        if (partName.starts_with('/')) partName.erase(0, 1);
      } else if (local == "binData" || local == "binaryData") {
        part.name = local == "binData" ? AttributeNamed(reader.get(), "name") : partName;
        if (part.name.empty()) part.name = std::string(local);
        part.depth = depth;
        if (xmlTextReaderIsEmptyElement(reader.get()) == 1) Finish(part, sink);
      }
    } else if ((type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) && part.depth >= 0) {
      if (part.skipping) continue;
      const std::string_view text = Str(xmlTextReaderConstValue(reader.get()));
      part.stored += text.size();
      // One text node is at most libxml2's text limit: decoded first, then
      // counted, unless its first bytes showed it holds no document.
      const size_t before = part.bytes.size();
      part.text.Add(text, part.bytes);
      Judge(part);
      if (!part.skipping && !sink.Allow(before, part.bytes.size() - before, part.stored)) break;
    } else if (type == XML_READER_TYPE_END_ELEMENT && depth == part.depth) {
      Finish(part, sink);
    }
  }
  if (status == -1 || broken) sink.Damaged("the XML is not well-formed");
  // A part the broken file left open is handed over as far as it was read.
  if (part.depth >= 0 && !sink.stopped()) Finish(part, sink);
  return sink.outcome();
}

}  // namespace

const ContainerReader kOfficeXmlReader{"officexml", Recognise, Read};

}  // namespace zurn::containers
