// Excel 4.0 macro sheets saved as SYLK text (.slk). A SYLK file is a list of
// records, one a line: a record type, then fields, each ';' and a letter,
// with ";;" for a semicolon inside a field. The options record "O" carries
// the field E on a macro sheet; there the formulas (the E and M fields of
// cell records "C", and the E field of the name records "NN" that an
// Auto_Open name points with) are the macro code. They are handed over as
// one part, "formulas", one formula a line with the escapes decoded, so that
// a signature of formula text is found as it would be written in a cell.
// Data and formulas of a worksheet are not macro code: a SYLK file without
// the macro-sheet option hands nothing over.
//
// Read once, front to back, in blocks: only the formulas are held, and only
// until the end shows whether the file is a macro sheet.
#include <cstring>

#include "engine/containers/byte_stream.h"
#include "engine/containers/known_readers.h"
#include "engine/containers/part_sink.h"

namespace zurn::containers {
namespace {

constexpr uint64_t kAskEvery = 64 * 1024;
constexpr size_t kMostTypeLetters = 2;  // "ID", "NN": longer types are no record we look for
constexpr int kEscape = 0x1B;

// Excel writes "ID;P<program>" first; "ID;" alone is what every reader requires.
bool Recognise(std::span<const uint8_t> head) { return head.size() >= 3 && std::memcmp(head.data(), "ID;", 3) == 0; }

bool EndsRecord(int c) { return c < 0 || c == '\r' || c == '\n'; }

class SylkScanner {
 public:
  SylkScanner(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit)
      : in_(source), sink_(budget, visit) {}

  ReadOutcome Run() {
    bool first = true;
    for (int c = in_.Next(); c >= 0 && !sink_.stopped(); c = in_.Next()) {
      if (EndsRecord(c)) continue;  // empty records (and the LF of CR LF)
      std::string type;
      while (!EndsRecord(c) && c != ';') {
        if (type.size() <= kMostTypeLetters) type.push_back(static_cast<char>(c));
        c = in_.Next();
      }
      if (first && type != "ID") return sink_.outcome();  // not SYLK after all: nothing in it
      first = false;
      if (type == "E") ended_ = true;
      while (c == ';' && !sink_.stopped()) c = Field(type);
      if (c < 0) break;
    }
    if (in_.failed()) sink_.Damaged("the file cannot be read");
    if (!macroSheet_ || sink_.stopped()) return sink_.outcome();
    if (!code_.empty() && !dropping_) sink_.Give("formulas", std::move(code_), true);
    // A macro sheet cut short may have lost formulas past the cut.
    if (!ended_) sink_.Damaged("the macro sheet ends before its E record");
    return sink_.outcome();
  }

 private:
  // One field after its ';': its letter, then its text up to the next
  // single ';' or the end of the record. Returns the byte that ended it.
  int Field(const std::string& type) {
    const int letter = in_.Next();
    if (EndsRecord(letter) || letter == ';') return letter;  // an empty field
    if (type == "O" && letter == 'E') macroSheet_ = true;
    const bool formula = (type == "C" && (letter == 'E' || letter == 'M')) || (type == "NN" && letter == 'E');
    for (;;) {
      if (!formula) in_.SkipUntil([](uint8_t b) { return b == ';' || b == '\r' || b == '\n' || b == kEscape; });
      int c = in_.Next();
      if (EndsRecord(c)) {
        if (formula) Keep('\n');
        return c;
      }
      if (c == ';') {
        const int next = in_.Next();
        if (next != ';') {  // a single ';' starts the next field
          if (next >= 0) in_.Back();
          if (formula) Keep('\n');
          return next < 0 ? next : ';';
        }
      } else if (c == kEscape) {
        c = Escape(formula);
      }
      if (formula) Keep(static_cast<uint8_t>(c));
    }
  }

  // ESC, then a byte of 0x20-0x2F and one of 0x30-0x3F: the byte whose high
  // and low nibbles they hold (Excel's way to write a byte the record cannot
  // hold, a ';' or a line end among them). Other escapes are kept as they
  // are. Returns the (last) byte to keep.
  int Escape(bool formula) {
    const int high = in_.Next();
    if (high < 0x20 || high > 0x2F) {
      if (high >= 0) in_.Back();
      return kEscape;
    }
    const int low = in_.Next();
    if (low < 0x30 || low > 0x3F) {
      if (low >= 0) in_.Back();
      if (formula) Keep(kEscape);
      return high;
    }
    return (high & 0x0F) << 4 | (low & 0x0F);
  }

  // Formula text is held for the whole file (whether it is a macro sheet
  // shows only at the end), so the budget counts it as it grows.
  void Keep(uint8_t byte) {
    if (dropping_) return;
    if (code_.size() % kAskEvery == 0 && !sink_.Allow(code_.size(), kAskEvery, in_.consumed())) {
      dropping_ = true;
      return;
    }
    code_.push_back(byte);
  }

  ByteStream in_;
  PartSink sink_;
  bool macroSheet_ = false;
  bool ended_ = false;
  bool dropping_ = false;
  std::vector<uint8_t> code_;
};

ReadOutcome Read(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  if (!source.Seek(0)) return {ReadStatus::Damaged, "the file cannot be read"};
  return SylkScanner(source, budget, visit).Run();
}

}  // namespace

const ContainerReader kSylkReader{"sylk", Recognise, Read};

}  // namespace zurn::containers
