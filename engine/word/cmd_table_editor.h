#pragma once
// Edits an in-memory copy of a Word 6/95 command table: takes a macro's
// entry, name and strings out by shifting the rest of the table down, and
// keeps counts, sizes and string references consistent. The table only
// shrinks; the freed bytes at its end are zeroed and tableLength tells how
// much the caller writes back. Positions are offsets into the copy; every walk
// stays inside the current table length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zurn {

class CmdTableEditor {
 public:
  // `table` holds the command table; its size is the starting length.
  CmdTableEditor(std::vector<uint8_t>& table, uint8_t kind, uint16_t macroCount, size_t firstMacro);

  // Deletes n bytes at `at` of the region ending with byte `last`: later
  // bytes move down by n, the vacated end becomes 0.
  void DeleteBytes(size_t at, size_t n, size_t last);

  void LocateTableRecords();
  // 1 when the entry at `entry` has a text of at most 14 bytes.
  int IsStubMacro(size_t entry) const;
  int32_t FindMacroByName(std::string_view name) const;

  // Bytes removed, 0 when nothing matched, -1 when not applicable.
  int32_t RemoveMacroName(uint16_t id);
  int32_t RemoveMacroString(uint16_t number);
  int32_t RemoveMacroEntry(uint16_t index);
  // Bytes removed (never negative): name, strings and entry of one macro.
  int32_t RemoveMacro(uint16_t index);
  int32_t RemoveNamedMacro(std::string_view name);
  int32_t RemoveStubMacros();

  const std::vector<uint8_t>& table() const { return table_; }
  size_t tableLength() const { return tableLength_; }
  uint8_t kind() const { return kind_; }
  uint16_t macroCount() const { return macroCount_; }
  bool stringsExtended() const { return stringsExtended_; }
  std::optional<size_t> stringTable() const { return stringTable_; }
  std::optional<size_t> nameTable() const { return nameTable_; }
  std::optional<size_t> firstMacro() const { return firstMacro_; }

 private:
  bool Fits(size_t pos, size_t need) const { return pos <= tableLength_ && need <= tableLength_ - pos; }
  uint16_t U16(size_t pos) const;
  void SetU16(size_t pos, uint16_t value);
  void Delete(size_t at, size_t n);
  // Position of the entry `index`, or nullopt when it does not lie before
  // the end of the table.
  std::optional<size_t> EntryAt(uint16_t index) const;

  std::vector<uint8_t>& table_;
  size_t tableLength_;
  uint8_t kind_;
  uint16_t macroCount_;
  bool stringsExtended_ = false;
  std::optional<size_t> stringTable_;
  std::optional<size_t> nameTable_;
  std::optional<size_t> firstMacro_;
};

}  // namespace zurn
