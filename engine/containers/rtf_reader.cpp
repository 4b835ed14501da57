// OLE objects in RTF (also RTF saved under a .doc name): each \objdata
// destination holds an OLE 1.0 EmbeddedObject as hex digits (or as raw
// bytes after \bin N). Its native data is the embedded compound file, or a
// Packager's package whose file is handed over. Where the framing is
// broken, a compound file found inside the data is handed over instead.
//
// A small scanner, not a parser: it counts braces, skips control words and
// takes the hex digits of the \objdata group itself (not of groups nested in
// it), reading the file once in blocks (in place where it is held in memory,
// see ByteStream) and passing over text a run at a time.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "engine/base/byte_search.h"
#include "engine/containers/byte_stream.h"
#include "engine/containers/known_readers.h"
#include "engine/containers/ole1_objects.h"
#include "engine/containers/part_sink.h"

namespace zurn::containers {
namespace {

constexpr size_t kMostWordLetters = 32;  // longer control words are no word we look for
constexpr uint64_t kAskEvery = 64 * 1024;
constexpr size_t kDecodeChunk = 4096;  // object bytes decoded before they are kept

bool Recognise(std::span<const uint8_t> head) { return head.size() >= 4 && std::memcmp(head.data(), "{\\rt", 4) == 0; }

// ASCII letters and digits, without the locale's say.
bool IsLetter(uint8_t c) { return static_cast<uint8_t>((c | 0x20) - 'a') < 26; }
bool IsDigit(uint8_t c) { return static_cast<uint8_t>(c - '0') < 10; }

// Each byte's value as a hex digit, or -1.
constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> values{};
  for (int c = 0; c < 256; ++c) {
    values[c] = c >= '0' && c <= '9' ? static_cast<int8_t>(c - '0')
                : c >= 'a' && c <= 'f' ? static_cast<int8_t>(c - 'a' + 10)
                : c >= 'A' && c <= 'F' ? static_cast<int8_t>(c - 'A' + 10)
                                       : int8_t{-1};
  }
  return values;
}();

// The bytes of one block, read as a ByteStream would be, telling where they ran out.
class BlockCursor {
 public:
  explicit BlockCursor(std::span<const uint8_t> block) : begin_(block.data()), at_(begin_), end_(at_ + block.size()) {}

  int Next() {
    if (at_ == end_) {
      ranOut_ = true;
      return -1;
    }
    return *at_++;
  }
  void Back() { --at_; }
  bool ranOut() const { return ranOut_; }
  size_t consumed() const { return static_cast<size_t>(at_ - begin_); }

 private:
  const uint8_t* begin_;
  const uint8_t* at_;
  const uint8_t* end_;
  bool ranOut_ = false;
};

struct ControlWordFields {
  std::array<char, kMostWordLetters> letters;  // the first ones of a longer word
  size_t length = 0;
  bool negative = false;
  uint64_t parameter = 0;  // its first ten digits

  bool Is(std::string_view name) const { return std::string_view(letters.data(), length) == name; }
};

// A control word after its backslash: letters, an optional signed number and
// the space that ends it (anything else that ends it is left unread). Where
// `in` ends first, the word ends there.
template <class Source>
void ReadControlWord(Source& in, ControlWordFields& word) {
  int c = in.Next();
  if (c >= 0 && IsLetter(static_cast<uint8_t>(c))) {
    do {
      if (word.length < word.letters.size()) word.letters[word.length++] = static_cast<char>(c);
      c = in.Next();
    } while (c >= 0 && IsLetter(static_cast<uint8_t>(c)));
    if (c == '-') {
      word.negative = true;
      c = in.Next();
    }
    for (int digits = 0; c >= 0 && IsDigit(static_cast<uint8_t>(c)); c = in.Next()) {
      if (digits++ < 10) word.parameter = word.parameter * 10 + static_cast<uint64_t>(c - '0');
    }
    if (c >= 0 && c != ' ') in.Back();
  } else if (c == '\'') {  // \'hh: a character, never object data
    in.Next();
    in.Next();
  }
}

class RtfScanner {
 public:
  RtfScanner(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) : in_(source), sink_(budget, visit) {}

  ReadOutcome Run() {
    while (!sink_.stopped()) {
      const std::span<const uint8_t> block = in_.Block();
      if (block.empty() || !ScanBlock(block)) break;
    }
    if (capturing_ && !sink_.stopped()) EndObject();
    if (in_.failed()) sink_.Damaged("the file cannot be read");
    return sink_.outcome();
  }

 private:
  // Reads the markup of one block straight from its bytes, up to its end,
  // the end of an object, or the first control word that needs the stream
  // (\bin, \objdata, one cut by the block's end: read from it, where the
  // next call goes on). Only braces and control words are markup, and most
  // of a file is other text: outside an object it is passed over 64 bytes a
  // step, inside one it is decoded as hex a run at a time. False when the
  // object may not grow.
  bool ScanBlock(std::span<const uint8_t> block) {
    const uint8_t* const begin = block.data();
    const uint8_t* const end = begin + block.size();
    const uint8_t* at = begin;
    const auto leave = [&](const uint8_t* to) { in_.Skip(static_cast<size_t>(to - begin)); };
    for (;;) {
      // Outside an object braces do not matter (an object's depth counts
      // from its start) and neither does text: only backslashes, and of
      // the words and symbols after them only \bin, \objdata and those that
      // may hide a backslash (\\, \'hh). Any other holds no backslash and
      // is passed over with the text, unread, 64 bytes a step.
      while (!capturing_ && end - at >= 64) {
        const uint64_t backslashes = MaskOf64(at, '\\');
        const uint64_t mayMatter = MaskOf64(at, 'b', 'o', '\\', '\'');
        // A backslash in the last place is read whatever follows it.
        uint64_t marks = backslashes & (mayMatter >> 1 | uint64_t{1} << 63);
        const uint8_t* next = at + 64;
        while (marks != 0) {
          const uint8_t* const word = at + std::countr_zero(marks) + 1;
          const uint8_t* const after = PassControlWord(word, end);
          if (after == nullptr) {
            leave(word);
            ControlWord();
            return true;
          }
          const auto used = static_cast<size_t>(after - at);
          if (used >= 64) {
            next = after;
            break;
          }
          marks &= ~uint64_t{0} << used;  // a symbol may hide a backslash
        }
        at = next;
      }
      // Inside an object, or near the block's end: up to the next markup.
      const size_t text = FindAnyOf(std::span<const uint8_t>(at, end), '\\', '{', '}');
      if (capturing_ && depth_ == objectDepth_ && text != 0 && !TakeHex(std::span<const uint8_t>(at, text))) {
        return false;
      }
      at += text;
      if (at == end) break;
      const uint8_t markup = *at++;
      if (markup == '{') {
        ++depth_;
      } else if (markup == '}') {
        if (capturing_ && depth_ == objectDepth_) {
          EndObject();
          --depth_;
          break;  // the sink may have stopped
        }
        --depth_;
      } else if (const uint8_t* const after = PassControlWord(at, end)) {
        at = after;
      } else {
        leave(at);
        ControlWord();
        return true;
      }
    }
    leave(at);
    return true;
  }

  // Where the control word at `word` (after its backslash) ends, read from
  // the block: nullptr when it runs to the block's end or is \bin or
  // \objdata, which ControlWord reads from the stream and acts on. Inlined
  // in both loops: a call costs as much as reading a short word.
  [[gnu::always_inline]] static const uint8_t* PassControlWord(const uint8_t* word, const uint8_t* end) {
    ControlWordFields fields;
    BlockCursor cursor(std::span<const uint8_t>(word, end));
    ReadControlWord(cursor, fields);
    if (cursor.ranOut() || fields.Is("objdata") || (fields.Is("bin") && !fields.negative)) return nullptr;
    return word + cursor.consumed();
  }

  // The control word after a backslash, read straight from the block when
  // it lies whole in it, else (across a block edge) byte by byte.
  void ControlWord() {
    ControlWordFields word;
    BlockCursor fast(in_.Block());
    ReadControlWord(fast, word);
    if (!fast.ranOut()) {
      in_.Skip(fast.consumed());
    } else {
      word = {};
      ReadControlWord(in_, word);
    }
    if (word.Is("objdata")) {
      StartObject();
    } else if (word.Is("bin") && !word.negative) {
      Binary(word.parameter);
    }
  }

  // \objdata: the group's own text is an object, ending the one before.
  void StartObject() {
    if (capturing_) EndObject();
    capturing_ = true;
    objectDepth_ = depth_;
  }

  // \bin N: N raw bytes, object data when inside the object.
  void Binary(uint64_t count) {
    const bool keep = capturing_ && depth_ == objectDepth_;
    while (count > 0) {
      const std::span<const uint8_t> block = in_.Block();
      if (block.empty()) return;
      const auto run = block.first(static_cast<size_t>(std::min<uint64_t>(count, block.size())));
      if (keep && !Keep(run)) return;
      in_.Skip(run.size());
      count -= run.size();
    }
  }

  // The object's text between two pieces of markup: pairs of hex digits,
  // with whitespace and junk between them ignored. False when the object
  // may not grow.
  bool TakeHex(std::span<const uint8_t> text) {
    std::array<uint8_t, kDecodeChunk> decoded;
    const uint8_t* at = text.data();
    const uint8_t* const end = at + text.size();
    int nibble = nibble_;
    while (at != end) {
      size_t count = 0;
      while (at != end && count < decoded.size()) {
        // Mostly two digits side by side, taken a pair at a time; a lone
        // digit and junk a byte at a time.
        if (nibble < 0) {
          const size_t pairs = std::min(static_cast<size_t>(end - at) / 2, decoded.size() - count);
          for (const uint8_t* const pairsEnd = at + 2 * pairs; at != pairsEnd; at += 2) {
            const int high = kHexValue[at[0]];
            const int low = kHexValue[at[1]];
            if ((high | low) < 0) break;
            decoded[count++] = static_cast<uint8_t>(high << 4 | low);
          }
          if (at == end || count == decoded.size()) break;
        }
        const int value = kHexValue[*at++];
        if (value < 0) continue;
        if (nibble < 0) {
          nibble = value;
        } else {
          decoded[count++] = static_cast<uint8_t>(nibble << 4 | value);
          nibble = -1;
        }
      }
      if (!Keep(std::span<const uint8_t>(decoded.data(), count))) return false;
    }
    nibble_ = nibble;
    return true;
  }

  // Appends to the object, asking the budget before each kAskEvery bytes.
  bool Keep(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
      if (dropping_) return false;
      if (data_.size() % kAskEvery == 0 && !sink_.Allow(data_.size(), kAskEvery, in_.consumed())) {
        dropping_ = true;
        return false;
      }
      const size_t room = static_cast<size_t>(kAskEvery - data_.size() % kAskEvery);
      const size_t kept = std::min(bytes.size(), room);
      data_.insert(data_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
      bytes = bytes.subspan(kept);
    }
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
