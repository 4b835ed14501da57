// OLE objects in RTF (also RTF saved under a .doc name): each \objdata
// destination holds an OLE 1.0 EmbeddedObject as hex digits (or as raw
// bytes after \bin N). Its native data is the embedded compound file, or a
// Packager's package whose file is handed over. Where the framing is
// broken, a compound file found inside the data is handed over instead.
//
// A small scanner, not a parser: it counts braces, skips control words and
// takes the hex digits of the \objdata group itself (not of groups nested in
// it), reading the file once in blocks.
#include <cstring>

#include "engine/containers/byte_stream.h"
#include "engine/containers/known_readers.h"
#include "engine/containers/ole1_objects.h"
#include "engine/containers/part_sink.h"

namespace zurn::containers {
namespace {

constexpr size_t kMostWordLetters = 32;  // longer control words are no word we look for
constexpr uint64_t kAskEvery = 64 * 1024;

bool Recognise(std::span<const uint8_t> head) { return head.size() >= 4 && std::memcmp(head.data(), "{\\rt", 4) == 0; }

// ASCII letters and digits, without the locale's say.
bool IsLetter(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class RtfScanner {
 public:
  RtfScanner(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit)
      : in_(source), sink_(budget, visit) {}

  ReadOutcome Run() {
    int c;
    for (;;) {
      // Outside an object only braces and control words matter, and most
      // of a file is other text.
      if (!capturing_) in_.SkipUntil([](uint8_t b) { return b == '{' || b == '}' || b == '\\'; });
      if (sink_.stopped() || (c = in_.Next()) < 0) break;
      if (c == '{') {
        ++depth_;
      } else if (c == '}') {
        if (capturing_ && depth_ == objectDepth_) EndObject();
        --depth_;
      } else if (c == '\\') {
        ControlWord();
      } else if (capturing_ && depth_ == objectDepth_) {
        Hex(c);
      }
    }
    if (capturing_ && !sink_.stopped()) EndObject();
    if (in_.failed()) sink_.Damaged("the file cannot be read");
    return sink_.outcome();
  }

 private:
  void ControlWord() {
    int c = in_.Next();
    if (c < 0) return;
    if (!IsLetter(c)) {
      if (c == '\'') {  // \'hh: a character, never object data
        in_.Next();
        in_.Next();
      }
      return;
    }
    std::string word;
    while (c >= 0 && IsLetter(c)) {
      if (word.size() < kMostWordLetters) word.push_back(static_cast<char>(c));
      c = in_.Next();
    }
    bool negative = false;
    if (c == '-') {
      negative = true;
      c = in_.Next();
    }
    uint64_t parameter = 0;
    int digits = 0;
    while (c >= 0 && IsDigit(c)) {
      if (digits++ < 10) parameter = parameter * 10 + static_cast<uint64_t>(c - '0');
      c = in_.Next();
    }
    if (c >= 0 && c != ' ') in_.Back();  // a space ends the word; anything else is text
    if (word == "objdata") {
      if (capturing_) EndObject();
      capturing_ = true;
      objectDepth_ = depth_;
    } else if (word == "bin" && !negative) {
      Binary(parameter);
    }
  }

  // \bin N: N raw bytes, object data when inside the object.
  void Binary(uint64_t count) {
    const bool keep = capturing_ && depth_ == objectDepth_;
    for (uint64_t k = 0; k < count; ++k) {
      const int c = in_.Next();
      if (c < 0) return;
      if (keep && !Keep(static_cast<uint8_t>(c))) return;
    }
  }

  void Hex(int c) {
    const int value = HexValue(c);
    if (value < 0) return;  // whitespace and junk between the digits
    if (nibble_ < 0) {
      nibble_ = value;
      return;
    }
    Keep(static_cast<uint8_t>(nibble_ << 4 | value));
    nibble_ = -1;
  }

  bool Keep(uint8_t byte) {
    if (dropping_) return false;
    if (data_.size() % kAskEvery == 0 && !sink_.Allow(data_.size(), kAskEvery, in_.consumed())) {
      dropping_ = true;
      return false;
    }
    data_.push_back(byte);
    return true;
  }

  void EndObject() {
    capturing_ = false;
    nibble_ = -1;
    std::vector<uint8_t> data;
    data.swap(data_);
    const bool dropped = dropping_;
    dropping_ = false;
    if (dropped || data.empty()) return;
    const std::string name = "object" + std::to_string(++objects_);
    std::span<const uint8_t> inner;
    std::string innerName = name;
    if (const auto object = ParseOle1Object(data)) {
      inner = object->nativeData;
      if (object->cut) sink_.Damaged("the data of " + name + " is cut short");
      if (object->className == "Package") {
        if (const auto packaged = ParsePackage(object->nativeData)) {
          inner = packaged->data;
          innerName = name + "/" + Sanitised(packaged->label);
        }
      }
    }
    if (!WorthReading(inner.first(std::min(inner.size(), kRecogniseBytes)))) {
      const size_t at = FindCompoundSignature(data);
      if (at == std::string::npos) return;
      sink_.Damaged("the framing of " + name + " is damaged");
      inner = std::span<const uint8_t>(data).subspan(at);
      innerName = name;
    }
    sink_.Give(innerName, std::vector<uint8_t>(inner.begin(), inner.end()));
  }

  static std::string Sanitised(std::string label) {
    for (char& c : label) {
      if (c == '/' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '_';
    }
    return label.empty() ? "package" : label;
  }

  ByteStream in_;
  PartSink sink_;
  int64_t depth_ = 0;
  bool capturing_ = false;
  int64_t objectDepth_ = 0;
  int nibble_ = -1;
  bool dropping_ = false;
  std::vector<uint8_t> data_;
  uint32_t objects_ = 0;
};

ReadOutcome Read(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  if (!source.Seek(0)) return {ReadStatus::Damaged, "the file cannot be read"};
  return RtfScanner(source, budget, visit).Run();
}

}  // namespace

const ContainerReader kRtfReader{"rtf", Recognise, Read};

}  // namespace zurn::containers
