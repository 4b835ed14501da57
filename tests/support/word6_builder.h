#pragma once
// Word 6/95 documents for tests, built on CompoundBuilder: a "WordDocument"
// stream with its FIB, the macro texts (XOR-keyed) and a command table of
// kind 1, 2 or 3 holding the macro table, the macro string table and the
// macro name table. After Build(), the result tells where everything went.
//
//   Word6Document d;
//   d.macros.push_back(MakeMacro("AutoOpen", bytes, 0x5A));
//   Word6Built built = BuildWord6(d);

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/search/scan_context.h"
#include "tests/support/compound_builder.h"
#include "engine/word/fib_layout.h"

namespace zurn::test {

inline constexpr uint16_t kWord6Ident = 0xA5DC;
inline constexpr uint16_t kWord97Ident = 0xA5EC;
inline constexpr uint16_t kNoString = 0xFFFF;

struct Word6Macro {
  std::string name;
  std::vector<uint8_t> text;  // plain; stored XORed with key when key is not 0
  uint8_t key = 0;
  uint16_t string1 = kNoString;
  uint16_t string2 = kNoString;
  std::optional<uint32_t> lengthField;  // replaces the text length in the entry
  std::optional<uint32_t> offsetField;  // replaces the text offset in the entry
};

inline Word6Macro MakeMacro(std::string name, std::vector<uint8_t> text, uint8_t key = 0) {
  Word6Macro m;
  m.name = std::move(name);
  m.text = std::move(text);
  m.key = key;
  return m;
}

struct Word6Document {
  uint8_t kind = 1;
  std::vector<Word6Macro> macros;
  std::optional<uint16_t> countField;       // replaces the macro count
  std::vector<uint8_t> recordsBefore;       // kinds 2 and 3: bytes before the count
  std::vector<std::string> strings;         // the macro string table
  bool extendedStrings = false;
  bool withStringTable = true;
  bool withNameTable = true;
  std::vector<uint8_t> tableTail;           // bytes after the name table
  std::optional<std::vector<uint8_t>> rawTable;  // replaces the whole command table
  uint16_t ident = kWord6Ident;
  bool dot = false;
  bool encrypted = false;
  bool inMini = false;  // "WordDocument" in the mini-stream, else regular sectors
  // The FIB fields of a Word 97 document (fcCmds at 346) instead of Word 6/95.
  bool word97Fib = false;
  std::vector<std::string> extraStorages;  // e.g. "Macros"
};

// FIB offsets.

struct Word6Built {
  std::vector<uint8_t> file;
  CompoundLayout layout;
  std::vector<uint8_t> stream;  // the "WordDocument" stream as built
  uint32_t fcCmds = 0;
  uint32_t lcbCmds = 0;
  uint32_t fcPlcmcr = 0;
  uint32_t firstEntry = 0;               // position of entry 0 in the table
  std::vector<uint32_t> textOffsets;     // stream offsets of the macro texts

  const BuiltEntry& WordDocument() const { return layout.Entry("WordDocument"); }
  // File offset of byte `pos` of the "WordDocument" stream.
  uint64_t StreamFileOffset(uint32_t pos) const { return layout.StreamByteOffset(WordDocument(), pos); }
  // The stream as it now stands in `bytes` (read through the layout).
  std::vector<uint8_t> StreamIn(const std::vector<uint8_t>& bytes) const;
};

// The command table alone (positions as in the built stream's table).
std::vector<uint8_t> BuildCommandTable(const Word6Document& d, const std::vector<uint32_t>& textOffsets,
                                       uint32_t* firstEntry = nullptr);
Word6Built BuildWord6(const Word6Document& d);

// Sets the fields the document check leaves for the Word 6/95 inspector and
// remover: wordDocStart, wordDocInMini, fcCmds, lcbCmds, isWord97 (and
// clears hasVbaOrWorkbook).
void SetCheckedFields(ScanContext& ctx, const Word6Built& built, bool word97 = false);

}  // namespace zurn::test
