#pragma once
// The plain-text signature list that the database is built from and listed as.
// One record a line: 48 hexadecimal digits (the 24 signature bytes), one or more
// blanks, then the name (1 to 20 printable ASCII characters, trailing blanks
// dropped). Empty lines and lines whose first non-blank character is '#' are
// skipped.

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zurn::tools {

inline constexpr size_t kListSignatureBytes = 24;
inline constexpr size_t kListMaxNameLength = 20;

struct SignatureEntry {
  std::array<uint8_t, kListSignatureBytes> signature{};
  std::string name;
  size_t line = 0;  // 1-based line of the list it was read from (0: not from a list)
  bool operator==(const SignatureEntry& other) const {
    return signature == other.signature && name == other.name;
  }
};

struct ListError {
  size_t line = 0;  // 1-based line of the fault
  std::string message;
};

// One line: an entry, nothing (a blank or comment line), or an error message.
struct ParsedLine {
  std::optional<SignatureEntry> entry;
  std::string error;  // empty when the line is good
};
ParsedLine ParseSignatureLine(std::string_view line);

// A whole list, refusing more than `maxEntries` records. False on the first
// fault, which `error` then describes.
bool ParseSignatureList(std::istream& in, size_t maxEntries, std::vector<SignatureEntry>& entries,
                        ListError& error);

// Warnings about entries that repeat an earlier entry's signature (the later
// name can never be reported: the first record in table order wins) or name
// (two signatures reported alike), each naming both lines.
struct ListWarning {
  size_t line = 0;
  std::string message;
};
std::vector<ListWarning> FindDuplicates(const std::vector<SignatureEntry>& entries);

// The line `entry` is listed as: lower-case hex, one space, the name.
std::string FormatSignatureLine(const SignatureEntry& entry);

}  // namespace zurn::tools
