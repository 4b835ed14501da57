#pragma once
// The virus table: every signature record of the database, in file order.
// Loaded once at start-up and read-only afterwards.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zurn {

inline constexpr size_t kSignatureLength = 24;
inline constexpr size_t kVirusNameLength = 20;
// 45-byte slots in one block below 64 KB: the table holds at most 1456 records.
inline constexpr size_t kMaxVirusRecords = 1456;

class SignatureMatcher;

// A name whose ninth character is '!' belongs to a virus that is detected but
// never removed.
inline bool IsNonRemovableName(std::string_view name) { return name.size() > 8 && name[8] == '!'; }

struct VirusRecord {
  std::array<uint8_t, kSignatureLength> signature{};
  // Up to 20 characters and a terminator that is always zero.
  std::array<char, kVirusNameLength + 1> name{};

  std::string_view Name() const { return std::string_view(name.data()); }
  bool IsNonRemovable() const { return IsNonRemovableName(Name()); }
};

struct VirusTable {
  std::vector<VirusRecord> records;

  uint16_t count() const { return static_cast<uint16_t>(records.size()); }

  // Sets up the search index over the current records (the loader does
  // this); the index itself is built the first time a search needs it, from
  // the signatures as they were here. Call it again after changing the records. Without an index (none built,
  // or the record count changed since) the search builds a temporary one on
  // every call, which is right but slow; records changed in place with the
  // same count are not noticed.
  void Prepare();
  // The index set up by Prepare, or null when there is none for these records.
  const SignatureMatcher* Matcher() const;

 private:
  // Immutable once built, so copies of the table share it and concurrent
  // searches read it without locks.
  std::shared_ptr<const SignatureMatcher> matcher_;
};

}  // namespace zurn
