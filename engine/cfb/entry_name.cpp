#include "engine/cfb/entry_name.h"

#include <algorithm>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_layout.h"

namespace zurn {
namespace {

char16_t UnitOf(char16_t u) { return u; }
char16_t UnitOf(char c) { return static_cast<char16_t>(static_cast<uint8_t>(c)); }

// The comparisons compare in place, the name's characters taken as units:
// the walks ask them for every entry, and building strings for each was
// most of their cost.
template <typename Char>
bool NameIs(std::span<const uint8_t> entryName, std::basic_string_view<Char> name, NameCase how) {
  if (how == NameCase::Exact) {
    for (size_t i = 0;; ++i) {
      const char16_t ours = 2 * i < entryName.size() ? entryName[2 * i] : 0;
      const char16_t theirs = i < name.size() ? UnitOf(name[i]) : 0;
      if (ours == 0 && theirs == 0) return true;
      if (ours != theirs) return false;
    }
  }
  // Folded and RaisedEntry: whole units up to the first zero on each side
  // (or the end of the field or the name), the entry's letters raised, and
  // the name's too when Folded.
  for (size_t i = 0;; ++i) {
    const char16_t ours = 2 * i + 1 < entryName.size() ? FoldedUnit(static_cast<char16_t>(LoadU16(entryName.data() + 2 * i))) : 0;
    char16_t theirs = i < name.size() ? UnitOf(name[i]) : 0;
    if (how == NameCase::Folded) theirs = FoldedUnit(theirs);
    if (ours == 0 || theirs == 0) return ours == theirs;
    if (ours != theirs) return false;
  }
}

}  // namespace

std::u16string EntryNameUnits(std::span<const uint8_t> entryName) {
  std::u16string units;
  for (size_t at = 0; at + 1 < entryName.size(); at += 2) {
    const auto u = static_cast<char16_t>(LoadU16(entryName.data() + at));
    if (u == 0) break;
    units.push_back(u);
  }
  return units;
}

bool EntryNameIs(std::span<const uint8_t> entryName, std::u16string_view name, NameCase how) {
  return NameIs(entryName, name, how);
}

namespace detail {

bool AsciiNameIs(std::span<const uint8_t> entryName, std::string_view ascii, NameCase how) {
  return NameIs(entryName, ascii, how);
}

}  // namespace detail

std::span<const uint8_t> DeclaredName(std::span<const uint8_t> entry) {
  const size_t field = std::min(entry.size(), kDirEntryNameBytes);
  if (entry.size() < kDirEntryNameLength + 2) return entry.first(field);
  const size_t declared = LoadU16(entry.data() + kDirEntryNameLength) & ~size_t{1};
  return entry.first(std::min(field, declared));
}

}  // namespace zurn
