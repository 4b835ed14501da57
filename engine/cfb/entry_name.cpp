#include "engine/cfb/entry_name.h"

#include <algorithm>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_layout.h"

namespace zurn {
namespace {

char16_t Fold(char16_t u) { return u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - 32) : u; }

std::u16string Widened(std::string_view ascii) {
  std::u16string units;
  units.reserve(ascii.size());
  for (char c : ascii) units.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
  return units;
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

std::u16string FoldedKey(std::u16string_view name) {
  std::u16string key;
  for (char16_t u : name) {
    if (u == 0) break;
    key.push_back(Fold(u));
  }
  return key;
}

bool EntryNameIs(std::span<const uint8_t> entryName, std::u16string_view name, NameCase how) {
  if (how == NameCase::Folded) return FoldedKey(EntryNameUnits(entryName)) == FoldedKey(name);
  if (how == NameCase::RaisedEntry) return FoldedKey(EntryNameUnits(entryName)) == name.substr(0, name.find(u'\0'));
  for (size_t i = 0;; ++i) {
    const char16_t ours = 2 * i < entryName.size() ? entryName[2 * i] : 0;
    const char16_t theirs = i < name.size() ? name[i] : 0;
    if (ours == 0 && theirs == 0) return true;
    if (ours != theirs) return false;
  }
}

bool EntryNameIs(std::span<const uint8_t> entryName, std::string_view ascii, NameCase how) {
  return EntryNameIs(entryName, Widened(ascii), how);
}

std::span<const uint8_t> DeclaredName(std::span<const uint8_t> entry) {
  const size_t field = std::min(entry.size(), kDirEntryNameBytes);
  if (entry.size() < kDirEntryNameLength + 2) return entry.first(field);
  const size_t declared = LoadU16(entry.data() + kDirEntryNameLength) & ~size_t{1};
  return entry.first(std::min(field, declared));
}

}  // namespace zurn
