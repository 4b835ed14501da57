// OLE objects in RTF (also RTF saved under a .doc name): each \objdata
// destination holds an OLE 1.0 EmbeddedObject as hex digits (or as raw
// bytes after \bin N). Its native data is the embedded compound file, or a
// Packager's package whose file is handed over. Where the framing is
// broken, a compound file found inside the data is handed over instead.
//
// A small scanner, not a parser: it counts braces, skips control words and
// takes the hex digits of the \objdata group itself (not of groups nested in
// it), reading the file once in blocks.
#include <array>
#include <cstring>

#include "engine/containers/known_readers.h"
#include "engine/containers/ole1_objects.h"
#include "engine/containers/part_sink.h"

namespace zurn::containers {
namespace {

constexpr size_t kMostWordLetters = 32;  // longer control words are no word we look for
constexpr uint64_t kAskEvery = 64 * 1024;

bool Recognise(std::span<const uint8_t> head) { return head.size() >= 4 && std::memcmp(head.data(), "{\\rt", 4) == 0; }

// The source read in blocks, one byte at a time.
class ByteStream {
 public:
  explicit ByteStream(FileIO& source) : source_(source) {}
  // The next byte, or -1 at the end (or on a read error, then failed()).
  int Next() {
    if (at_ == size_) {
      const int64_t got = source_.Read(buffer_.data(), buffer_.size());
      if (got <= 0) {
        failed_ = got < 0;
        return -1;
      }
      size_ = static_cast<size_t>(got);
      at_ = 0;
      consumed_ += size_;
    }
    return buffer_[at_++];
  }
  void Back() { --at_; }  // only right after a Next() that gave a byte
  // Passes over text up to the next brace or backslash: outside an object
  // nothing else matters, and most of a file is such text.
  void SkipText() {
    for (;;) {
      while (at_ < size_ && buffer_[at_] != '{' && buffer_[at_] != '}' && buffer_[at_] != '\\') ++at_;
      if (at_ < size_ || Next() < 0) return;
      Back();
    }
  }
  uint64_t consumed() const { return consumed_; }
  bool failed() const { return failed_; }

 private:
  FileIO& source_;
  std::array<uint8_t, 64 * 1024> buffer_;
  size_t at_ = 0;
  size_t size_ = 0;
  uint64_t consumed_ = 0;
  bool failed_ = false;
};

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
      if (!capturing_) in_.SkipText();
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
