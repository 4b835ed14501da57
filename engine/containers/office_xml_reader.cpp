// Word 2003 XML (w:binData, its "editdata.mso" an ActiveMime blob holding
// the VBA project) and Flat OPC XML (pkg:binaryData of a pkg:part, such as
// /word/vbaProject.bin): base64 parts of one XML file. libxml2's SAX2 push
// parser is fed the file in blocks and the base64 is decoded straight from
// its buffer, no tree built; it loads no DTD, reaches no network and leaves
// entities unexpanded. The reading follows the text nodes a tree would hold:
// a text node longer than libxml2's text limit (10 MB) ends the read as
// damaged, a fatal error ends it where it stands and drops the text node it
// cut, and each whole text node of a part is counted against the budget.
// Built as the module zurn-xml.so (see reader_module.h); the program knows
// such a file by LooksLikeOfficeXml alone.
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>

#include "engine/containers/base64_text.h"
#include "engine/containers/reader_module_entry.h"
#include "engine/containers/part_sink.h"

namespace zurn::containers {
namespace {

// Bytes handed to the parser at a time: after a fatal error at most one
// block is parsed in vain.
constexpr size_t kBlock = 4 * 1024;
constexpr size_t kMaxTextNode = 10000000;  // libxml2's limit on one text node

std::string_view Str(const xmlChar* s) { return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view(); }
std::string_view Str(const xmlChar* s, const xmlChar* end) {
  return std::string_view(reinterpret_cast<const char*>(s), static_cast<size_t>(end - s));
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
  if (module::Host().worthReading(std::span<const uint8_t>(part.bytes).first(kRecogniseBytes))) return;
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
    if (module::Host().worthReading(head)) sink.Give(part.name, std::move(part.bytes));
  }
  part = Part();
}

// A message of libxml2's nobody is to see.
void IgnoreMessage(void*, const char*, ...) {}

// libxml2 says some errors past the parser's own handler (an encoding it
// cannot convert, an I/O error) through its generic handler, which prints to
// stderr: silenced on this thread while a file is read.
class QuietGenericErrors {
 public:
  QuietGenericErrors() : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, &IgnoreMessage);
  }
  ~QuietGenericErrors() { xmlSetGenericErrorFunc(context_, handler_); }
  QuietGenericErrors(const QuietGenericErrors&) = delete;
  QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

 private:
  xmlGenericErrorFunc handler_;
  void* context_;
};

// The state of one read, reached from the parser context's _private. The
// callbacks also run for the replacement text of an entity, parsed in a
// context of its own: there they build the entity's tree as libxml2 does
// (so it is checked once and never handed over), and count nothing.
class XmlScan {
 public:
  explicit XmlScan(PartSink& sink) : sink_(sink) {}

  void Attach(xmlParserCtxtPtr ctxt) { ctxt_ = ctxt; }
  bool halted() const { return halted_; }
  bool broken() const { return broken_; }
  bool stoppedByError() const { return fatal_; }

  // A part still open when the read ended is handed over as far as it was read.
  void End() {
    if (part_.depth >= 0 && !sink_.stopped()) Finish(part_, sink_);
  }

  static xmlSAXHandler Handler() {
    xmlSAXHandler sax;
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = &StartElement;
    sax.endElementNs = &EndElement;
    sax.characters = &Characters;
    sax.ignorableWhitespace = &Characters;
    sax.cdataBlock = &CData;
    sax.reference = &Reference;
    sax.comment = &Comment;
    sax.processingInstruction = &Instruction;
    sax.warning = nullptr;
    sax.error = &Error;
    sax.fatalError = &Error;
    sax.serror = nullptr;
    return sax;
  }

 private:
  enum class Text { None, Chars, CData };

  // The scan of the document's own context, or null inside an entity.
  static XmlScan* Outer(void* ctx) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* scan = static_cast<XmlScan*>(ctxt->_private);
    return scan && scan->ctxt_ == ctxt ? scan : nullptr;
  }

  static void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                           int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                           const xmlChar** attributes) {
    XmlScan* scan = Outer(ctx);
    if (!scan) {
      xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                            attributes);
      return;
    }
    if (scan->halted_) return;
    scan->EndText();
    if (scan->halted_) return;
    const int depth = scan->depth_++;
    // An undeclared prefix stays part of the name, as in libxml2's tree.
    if (scan->part_.depth >= 0 || (prefix && !uri)) return;
    const std::string_view local = Str(localname);
    if (local == "part") {
      scan->partName_ = scan->AttributeNamed(nbNamespaces, namespaces, nbAttributes - nbDefaulted, attributes);
      if (scan->partName_.starts_with('/')) scan->partName_.erase(0, 1);
    } else if (local == "binData" || local == "binaryData") {
      Part& part = scan->part_;
      part.name = local == "binData"
                      ? scan->AttributeNamed(nbNamespaces, namespaces, nbAttributes - nbDefaulted, attributes)
                      : scan->partName_;
      if (part.name.empty()) part.name = std::string(local);
      part.depth = depth;
    }
  }

  static void EndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    XmlScan* scan = Outer(ctx);
    if (!scan) {
      xmlSAX2EndElementNs(ctx, localname, prefix, uri);
      return;
    }
    if (scan->halted_) return;
    scan->EndText();
    if (scan->halted_) return;
    if (--scan->depth_ == scan->part_.depth) {
      Finish(scan->part_, scan->sink_);
      if (scan->sink_.stopped()) scan->halted_ = true;
    }
  }

  static void Characters(void* ctx, const xmlChar* ch, int len) {
    if (XmlScan* scan = Outer(ctx)) {
      scan->AddText(Text::Chars, ch, len);
    } else {
      xmlSAX2Characters(ctx, ch, len);
    }
  }

  static void CData(void* ctx, const xmlChar* ch, int len) {
    if (XmlScan* scan = Outer(ctx)) {
      scan->AddText(Text::CData, ch, len);
    } else {
      xmlSAX2CDataBlock(ctx, ch, len);
    }
  }

  // An entity reference, a comment or a processing instruction is a node of
  // its own: the text before it is whole.
  static void Reference(void* ctx, const xmlChar* name) {
    if (XmlScan* scan = Outer(ctx)) {
      if (!scan->halted_) scan->EndText();
    } else {
      xmlSAX2Reference(ctx, name);
    }
  }
  static void Comment(void* ctx, const xmlChar* value) {
    if (XmlScan* scan = Outer(ctx)) {
      if (!scan->halted_) scan->EndText();
    } else {
      xmlSAX2Comment(ctx, value);
    }
  }
  static void Instruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    if (XmlScan* scan = Outer(ctx)) {
      if (!scan->halted_) scan->EndText();
    } else {
      xmlSAX2ProcessingInstruction(ctx, target, data);
    }
  }

  // The parser recovers from errors so that what was read still counts; an
  // error makes the file damaged, and a fatal one ends the read there.
  static void Error(void* ctx, const char*, ...) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* scan = static_cast<XmlScan*>(ctxt->_private);
    if (!scan) return;
    scan->broken_ = true;
    if (scan->ctxt_ == ctxt && ctxt->lastError.level == XML_ERR_FATAL) scan->Stop();
  }

  // The value of the first attribute named "name" in the order libxml2's
  // tree lists them: namespace declarations (by their prefix) first.
  std::string AttributeNamed(int nbNamespaces, const xmlChar** namespaces, int nbAttributes,
                             const xmlChar** attributes) const {
    constexpr std::string_view localName = "name";
    for (int i = 0; i < nbNamespaces; ++i) {
      if (namespaces[2 * i] && Str(namespaces[2 * i]) == localName) return std::string(Str(namespaces[2 * i + 1]));
    }
    for (int i = 0; i < nbAttributes; ++i) {
      const xmlChar** attribute = attributes + 5 * i;
      if ((attribute[1] && !attribute[2]) || Str(attribute[0]) != localName) continue;
      const std::string_view value = Str(attribute[3], attribute[4]);
      if (value.find('&') == std::string_view::npos) return std::string(value);
      // The parser leaves references in a value for the tree to resolve.
      return ResolvedValue(value);
    }
    return {};
  }

  std::string ResolvedValue(std::string_view value) const {
    std::string resolved;
    xmlNodePtr list = xmlStringLenGetNodeList(ctxt_->myDoc, reinterpret_cast<const xmlChar*>(value.data()),
                                              static_cast<int>(value.size()));
    if (xmlChar* text = xmlNodeListGetString(ctxt_->myDoc, list, 1)) {
      resolved = std::string(Str(text));
      xmlFree(text);
    }
    xmlFreeNodeList(list);
    return resolved;
  }

  // Text arrives in pieces; pieces of one kind in a row make one text node.
  void AddText(Text kind, const xmlChar* ch, int len) {
    if (halted_ || len <= 0) return;
    if (kind != text_) {
      EndText();
      if (halted_) return;
      text_ = kind;
      textLength_ = 0;
      decoding_ = part_.depth >= 0 && !part_.skipping;
      if (decoding_) {
        savedText_ = part_.text;
        savedBytes_ = part_.bytes.size();
      }
    } else if (textLength_ + static_cast<size_t>(len) > kMaxTextNode) {
      Stop();
      return;
    }
    textLength_ += static_cast<size_t>(len);
    if (decoding_) part_.text.Add(Str(ch, ch + len), part_.bytes);
  }

  // A whole text node of a part: counted, unless its first bytes showed the
  // part holds no document.
  void EndText() {
    if (text_ == Text::None) return;
    text_ = Text::None;
    if (!decoding_) return;
    decoding_ = false;
    part_.stored += textLength_;
    Judge(part_);
    if (!part_.skipping && !sink_.Allow(savedBytes_, part_.bytes.size() - savedBytes_, part_.stored)) halted_ = true;
  }

  // The read ends here; a text node it cut is dropped.
  void Stop() {
    if (halted_) return;
    halted_ = true;
    fatal_ = true;
    if (decoding_) {
      part_.text = savedText_;
      part_.bytes.resize(savedBytes_);
    }
    text_ = Text::None;
    decoding_ = false;
  }

  PartSink& sink_;
  xmlParserCtxtPtr ctxt_ = nullptr;
  int depth_ = 0;
  std::string partName_;  // the pkg:part being read
  Part part_;
  Text text_ = Text::None;  // the kind of the text node being read
  size_t textLength_ = 0;
  bool decoding_ = false;   // the text node belongs to a part being decoded
  Base64Text savedText_;    // the part as it was before this text node
  size_t savedBytes_ = 0;
  bool halted_ = false;     // nothing more is looked at
  bool fatal_ = false;
  bool broken_ = false;
};

struct ParserDeleter {
  void operator()(xmlParserCtxtPtr ctxt) const {
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
  }
};

ReadOutcome Read(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  const QuietGenericErrors quiet;
  PartSink sink(budget, visit);
  if (!source.Seek(0)) {
    sink.Damaged("the file cannot be read");
    return sink.outcome();
  }
  // The first bytes tell the parser the encoding.
  std::vector<char> block(kBlock);
  int64_t got = source.Read(block.data(), 4);
  xmlSAXHandler sax = XmlScan::Handler();
  const std::unique_ptr<xmlParserCtxt, ParserDeleter> ctxt(
      xmlCreatePushParserCtxt(&sax, nullptr, block.data(), got > 0 ? static_cast<int>(got) : 0, nullptr));
  if (!ctxt) {
    sink.Damaged("the XML reader cannot start");
    return sink.outcome();
  }
  xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // The options silence the handlers; errors are still counted.
  ctxt->sax->error = sax.error;
  ctxt->sax->fatalError = sax.fatalError;
  // What libxml2 says through the validity handlers (a DTD's odd attribute
  // declaration) is no error of the XML.
  ctxt->vctxt.error = &IgnoreMessage;
  ctxt->vctxt.warning = &IgnoreMessage;
  XmlScan scan(sink);
  scan.Attach(ctxt.get());
  ctxt->_private = &scan;
  bool failed = got < 0;
  while (!failed && !scan.halted()) {
    got = source.Read(block.data(), block.size());
    if (got < 0) {
      failed = true;
      break;
    }
    if (xmlParseChunk(ctxt.get(), block.data(), static_cast<int>(got), got == 0) != 0) failed = true;
    if (got == 0) break;
  }
  if (!sink.stopped() && (failed || scan.broken() || scan.stoppedByError() || !ctxt->wellFormed)) {
    sink.Damaged("the XML is not well-formed");
  }
  scan.End();
  return sink.outcome();
}

}  // namespace

}  // namespace zurn::containers

ZURN_READER_MODULE({"officexml", zurn::containers::Read})
