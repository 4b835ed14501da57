/*
 * Removes one Word 6/95 macro from an in-memory command table by deleting its name record, its
 * strings and its 24-byte entry, shifting later bytes down. LocateTableRecords must run first: it
 * finds the name and string tables, whose positions the removals read and keep current as bytes
 * move. Removal goes back to front, so positions still needed stay valid, and each step adjusts
 * the count or size field covering the deleted bytes.
 */
#include "engine/word/cmd_table_editor.h"

#include "engine/base/byte_order.h"
#include "engine/word/word6_macro_check.h"

namespace zurn {
namespace {

constexpr uint8_t kNameTableType = 0x11;
constexpr uint8_t kStringTableType = 0x10;
constexpr uint16_t kNone = 0xFFFF;
constexpr uint32_t kStubTextLength = 14;
// A name table's count may exceed the macro count by less than this.
constexpr uint16_t kNameCountSlack = 40;

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

}  // namespace

CmdTableEditor::CmdTableEditor(std::vector<uint8_t>& table, uint8_t kind, uint16_t macroCount,
                               size_t firstMacro)
    : table_(table), tableLength_(table.size()), kind_(kind), macroCount_(macroCount) {
  // The entry count is a 16-bit field two bytes before the first entry, so an offset below 2
  // cannot hold one; an unusable offset leaves firstMacro_ empty and every entry-based step
  // declines.
  if (firstMacro >= 2 && firstMacro < table.size()) firstMacro_ = firstMacro;
}

uint16_t CmdTableEditor::U16(size_t pos) const { return LoadU16(table_.data() + pos); }
void CmdTableEditor::SetU16(size_t pos, uint16_t value) { StoreU16(table_.data() + pos, value); }

// Example: at 2, n 3, last 9 moves bytes 5..9 to 2..6 and zeroes 7..9; bytes after last are
// untouched.
void CmdTableEditor::DeleteBytes(size_t at, size_t n, size_t last) {
  if (last >= table_.size() || at > last) return;
  for (size_t i = at; i <= last; ++i) {
    table_[i] = (n <= last - i) ? table_[i + n] : 0;
  }
}

void CmdTableEditor::Delete(size_t at, size_t n) {
  DeleteBytes(at, n, tableLength_ - 1);
  tableLength_ -= n;
}

void CmdTableEditor::LocateTableRecords() {
  nameTable_.reset();
  stringTable_.reset();
  stringsExtended_ = false;

  // Scans from the end back, so the last fitting 0x11 wins. The subtraction wraps: with macroCount
  // 3, a count of 5 gives 2 and is taken, a count of 2 gives 0xFFFF and is skipped, so the count
  // lies in macroCount to macroCount + 39.
  for (size_t p = tableLength_; p-- > 1;) {
    if (table_[p] != kNameTableType || !Fits(p + 1, 2)) continue;
    if (static_cast<uint16_t>(U16(p + 1) - macroCount_) < kNameCountSlack) {
      nameTable_ = p;
      break;
    }
  }
  if (!nameTable_) return;

  // The string table is the nearest 0x10 before the name table whose size equals the bytes between
  // its type byte and the name table; the extended form puts 0xFFFF before the size.
  for (size_t p = *nameTable_; p-- > 1;) {
    if (table_[p] != kStringTableType || !Fits(p + 1, 2)) continue;
    const size_t d = *nameTable_ - p - 1;
    if (U16(p + 1) == d) {
      stringTable_ = p;
      return;
    }
    if (U16(p + 1) == kNone && Fits(p + 3, 2) && U16(p + 3) == d) {
      stringTable_ = p;
      stringsExtended_ = true;
      return;
    }
  }
}

int CmdTableEditor::IsStubMacro(size_t entry) const {
  if (!Fits(entry, kEntryTextLength + 4)) return 0;
  return LoadU32(table_.data() + entry + kEntryTextLength) <= kStubTextLength ? 1 : 0;
}

int32_t CmdTableEditor::FindMacroByName(std::string_view name) const {
  if (!nameTable_ || !firstMacro_) return -1;
  std::optional<uint16_t> id;
  // Name records follow the type byte and count: a 16-bit id, a length byte at +2, the text from
  // +3, and one more byte, length + 4 in all.
  for (size_t pos = *nameTable_ + 3; Fits(pos, 3);) {
    const size_t length = table_[pos + 2];
    if (!Fits(pos, length + 4)) break;
    // Both sides end at their first zero byte.
    size_t chars = 0;
    while (chars < length && table_[pos + 3 + chars] != 0) ++chars;
    bool equal = chars == name.size();
    for (size_t i = 0; equal && i < chars; ++i) {
      equal = Upper(table_[pos + 3 + i]) == Upper(static_cast<uint8_t>(name[i]));
    }
    if (equal) {
      id = U16(pos);
      break;
    }
    pos += length + 4;
  }
  if (!id) return -1;
  // Only the entries the count names are macro entries; bytes further on
  // belong to the string table.
  for (uint16_t i = 0; i < macroCount_; ++i) {
    const size_t entry = *firstMacro_ + i * kMacroEntrySize;
    if (entry > *nameTable_ || !Fits(entry, kEntryNameId + 2)) break;
    if (U16(entry + kEntryNameId) == *id) return i;
  }
  return -1;
}

int32_t CmdTableEditor::RemoveMacroName(uint16_t id) {
  if (!nameTable_ || id == kNone) return -1;
  for (size_t pos = *nameTable_ + 3; Fits(pos, 3);) {
    const size_t length = table_[pos + 2];
    const size_t size = length + 4;
    if (!Fits(pos, size)) break;
    if (U16(pos) == id) {
      Delete(pos, size);
      // Only the name table's count changes; the record lies after every entry and string, so no
      // other position moves.
      SetU16(*nameTable_ + 1, static_cast<uint16_t>(U16(*nameTable_ + 1) - 1));
      return static_cast<int32_t>(size);
    }
    pos += size;
  }
  return 0;
}

int32_t CmdTableEditor::RemoveMacroString(uint16_t number) {
  if (!nameTable_ || !stringTable_ || !firstMacro_ || number == kNone) return -1;
  const size_t sizeField = *stringTable_ + (stringsExtended_ ? 3 : 1);
  size_t deleted = 0;
  size_t pos = *stringTable_ + (stringsExtended_ ? 5 : 3);
  for (uint32_t n = 0; pos < *nameTable_; ++n) {
    size_t size;
    if (stringsExtended_) {
      if (!Fits(pos, 2)) break;
      // Extended strings take 2 bytes per counted unit plus 4; regular strings their length byte
      // plus 3.
      size = 2 * static_cast<size_t>(U16(pos)) + 4;
    } else {
      size = static_cast<size_t>(table_[pos]) + 3;
    }
    // A string that runs into the name table ends the walk.
    if (size > *nameTable_ - pos) break;
    if (n == number) {
      Delete(pos, size);
      SetU16(sizeField, static_cast<uint16_t>(U16(sizeField) - size));
      *nameTable_ -= size;
      deleted = size;
      break;
    }
    pos += size;
  }

  // Strings are numbered by position: with number 2, a reference 2 becomes 0xFFFF, 5 becomes 4,
  // and 1 stays.
  for (uint16_t i = 0; i < macroCount_; ++i) {
    const size_t entry = *firstMacro_ + i * kMacroEntrySize;
    if (!Fits(entry, kEntryString2 + 2)) break;
    for (size_t field : {entry + kEntryString1, entry + kEntryString2}) {
      const uint16_t ref = U16(field);
      if (ref == number) {
        SetU16(field, kNone);
      } else if (ref > number && ref != kNone) {
        SetU16(field, static_cast<uint16_t>(ref - 1));
      }
    }
  }
  return static_cast<int32_t>(deleted);
}

int32_t CmdTableEditor::RemoveMacroEntry(uint16_t index) {
  if (!firstMacro_ || index == kNone) return -1;
  const size_t entry = *firstMacro_ + static_cast<size_t>(index) * kMacroEntrySize;
  // Only an entry wholly before the string table is deleted (the string
  // table's position must stay where the shift can move it).
  if (!stringTable_ || entry + kMacroEntrySize > *stringTable_) return 0;
  // The count before the first entry drops by one, and both record positions move down by the 24
  // removed bytes.
  Delete(entry, kMacroEntrySize);
  SetU16(*firstMacro_ - 2, static_cast<uint16_t>(U16(*firstMacro_ - 2) - 1));
  --macroCount_;
  *stringTable_ -= kMacroEntrySize;
  if (nameTable_) *nameTable_ -= kMacroEntrySize;
  return static_cast<int32_t>(kMacroEntrySize);
}

std::optional<size_t> CmdTableEditor::EntryAt(uint16_t index) const {
  if (!firstMacro_) return std::nullopt;
  const size_t entry = *firstMacro_ + static_cast<size_t>(index) * kMacroEntrySize;
  if (entry >= tableLength_) return std::nullopt;
  return entry;
}

int32_t CmdTableEditor::RemoveMacro(uint16_t index) {
  const auto entry = EntryAt(index);
  if (!entry || !Fits(*entry, kEntryString2 + 2)) return 0;
  // "Not applicable" (-1) removes nothing, so it never counts as a removal.
  auto removed = [](int32_t r) { return r > 0 ? r : 0; };

  // Read before anything moves; the name record and strings lie after the entries, so this entry's
  // position stays valid until the entry itself goes last.
  const uint16_t first = U16(*entry + kEntryString1);
  int32_t n = removed(RemoveMacroName(U16(*entry + kEntryNameId)));
  if (first != kNone) n += removed(RemoveMacroString(first));
  // The second reference is read only now: removing the first string has
  // re-numbered it.
  if (Fits(*entry, kEntryString2 + 2)) {
    // With references 3 and 4, removing string 3 turns the second into 3, still the same string.
    const uint16_t second = U16(*entry + kEntryString2);
    if (second != kNone) n += removed(RemoveMacroString(second));
  }
  n += removed(RemoveMacroEntry(index));
  return n;
}

int32_t CmdTableEditor::RemoveNamedMacro(std::string_view name) {
  const int32_t i = FindMacroByName(name);
  return i < 0 ? 0 : RemoveMacro(static_cast<uint16_t>(i));
}

int32_t CmdTableEditor::RemoveStubMacros() {
  if (!firstMacro_ || macroCount_ == 0) return 0;
  int32_t n = 0;
  // Removing entry i shifts only later entries, already visited, so lower indices still name the
  // same macros.
  for (int32_t i = macroCount_ - 1; i >= 0; --i) {
    const auto entry = EntryAt(static_cast<uint16_t>(i));
    if (entry && IsStubMacro(*entry)) n += RemoveMacro(static_cast<uint16_t>(i));
  }
  return n;
}

}  // namespace zurn
