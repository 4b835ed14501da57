#pragma once
// Word 97 documents for tests: a "WordDocument" stream with its FIB, a table
// stream holding the command table (descriptor block and macro names table),
// and the "Macros" VBA project with the module streams the macros name.
//
//   Word97Document d;
//   d.table.descriptorIds = {1, 2};
//   d.table.names = {{1, "Project.MODULE1.AutoOpen"}, {2, "Project.MODULE2.Run"}};
//   d.modules = {{"MODULE1", BuildVbaModuleStream(tail).bytes}, ...};
//   BuiltWord97 w = BuildWord97Document(d);

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/support/compound_builder.h"
#include "engine/word/fib_layout.h"
#include "tests/support/opened_document.h"
#include "tests/support/ovba_builder.h"
#include "tests/support/vba_builder.h"

namespace zurn::test {

// FIB offsets of the fields the engine reads and writes.
inline constexpr uint32_t kFibFlags2 = 11;  // bit 0: encrypted

struct MacroName {
  uint16_t id = 0;
  std::string name;  // "Project.MODULE1.AutoOpen"; each character one UTF-16 unit
};

struct CommandTable {
  uint8_t kind = 1;
  // Kinds 2 and 3: bytes between the kind byte and the descriptor count.
  std::vector<uint8_t> before;
  std::vector<uint16_t> descriptorIds;  // one 24-byte descriptor (marked 0x56) each
  std::vector<uint8_t> between;         // bytes between the descriptors and the names
  std::vector<MacroName> names;         // the macro names table (0x11, count, entries)
  std::vector<uint8_t> after;           // bytes after the names table
};

struct BuiltCommandTable {
  std::vector<uint8_t> bytes;
  uint32_t descriptorsOffset = 0;  // the descriptor count
  uint32_t namesOffset = 0;        // the 0x11 byte
};

// A macro names table on its own: 0x11, entry count, entries.
std::vector<uint8_t> BuildMacroNamesTable(const std::vector<MacroName>& names);

// Descriptor i carries the byte 0xD0 + i at its offset 4, so a moved
// descriptor can be recognised.
BuiltCommandTable BuildCommandTable(const CommandTable& table);

struct Word97Document {
  CommandTable table;
  std::vector<VbaModule> modules;  // under Macros/VBA
  // When not empty: the project under Macros is a published-layout one with
  // these modules (and `modules` is not used).
  std::vector<PublishedModule> published;
  uint32_t fcCmds = 500;           // the command table's place in the table stream
  bool tableInMini = false;
  bool scattered = false;
  bool dot = false;
  bool encrypted = false;
  // A small "WordDocument" stream (just its FIB) that lies in the mini-stream.
  bool wordDocInMini = false;
  std::string tableName = "1Table";
};

struct BuiltWord97 {
  std::vector<uint8_t> file;
  CompoundLayout layout;
  BuiltCommandTable table;
  uint32_t fcCmds = 0;
  uint32_t lcbCmds = 0;
  uint32_t fcPlcmcr = 0;
  uint64_t FibOffset() const;  // file offset of the FIB (a stream in regular sectors)
  // File offset of FIB byte `field`, wherever the stream lies.
  uint64_t FibByteOffset(uint32_t field) const;
};

BuiltWord97 BuildWord97Document(const Word97Document& doc);

// Three macros, AutoOpen, FileSave and Three, in MODULE1..MODULE3 (name ids 7,
// 8, 9). Each module's searched part is 400 filler bytes; the second one
// carries `signature` at offset 10 unless it is empty.
Word97Document ThreeMacroDocument(std::span<const uint8_t> signature, bool tableInMini, bool scattered,
                                  bool dot);

// Opens the document and sets the fields the document check leaves for the
// Word 97 inspection: wordDocStart, isWord97, fcCmds, lcbCmds.
bool OpenWord97(OpenedDocument& doc, const BuiltWord97& built);

}  // namespace zurn::test
