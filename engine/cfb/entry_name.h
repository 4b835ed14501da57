#pragma once
// The one comparison of a directory entry's name with a name the engine looks
// for. Entry names are UTF-16 LE and zero-terminated; the end of the field
// counts as the terminator.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zurn {

enum class NameCase {
  // The low byte of each unit against the name's character, case-sensitively:
  // how the container and stream names of the documents are recognised.
  Exact,
  // Whole units with the ASCII letters folded on both sides: how the project
  // reader matches the names of VBA project storages and module streams.
  Folded,
  // Whole units, the entry's small letters raised, against a name in
  // capitals: how a Word 97 macro's module stream is found (a name written
  // in small letters in the command table never matches).
  RaisedEntry,
};

bool EntryNameIs(std::span<const uint8_t> entryName, std::u16string_view name, NameCase how);

namespace detail {
bool AsciiNameIs(std::span<const uint8_t> entryName, std::string_view ascii, NameCase how);
}  // namespace detail

// The walks ask this of every entry, and most entries differ from the name
// in their first unit: an exact comparison tells those here, inline.
inline bool EntryNameIs(std::span<const uint8_t> entryName, std::string_view ascii, NameCase how) {
  const uint8_t first = entryName.empty() ? 0 : entryName[0];
  if (how == NameCase::Exact && !ascii.empty() && first != static_cast<uint8_t>(ascii[0])) return false;
  return detail::AsciiNameIs(entryName, ascii, how);
}

// The name's units up to its terminator.
std::u16string EntryNameUnits(std::span<const uint8_t> entryName);

// A unit as Folded names compare it: ASCII small letters raised.
inline char16_t FoldedUnit(char16_t u) { return u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - 32) : u; }

// The entry's name field cut to the byte count the entry declares (its
// terminator included), never beyond the 64-byte field.
std::span<const uint8_t> DeclaredName(std::span<const uint8_t> entry);

}  // namespace zurn
