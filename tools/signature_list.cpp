/*
 * Reads and writes the plain-text signature list. ParseSignatureLine turns one line into an entry,
 * nothing, or an error message. ParseSignatureList runs it on each line of a stream, stamps each
 * entry with its 1-based line, and stops at the first error or at the record limit.
 * FormatSignatureLine writes an entry back in the form the parser reads, and FindDuplicates checks
 * parsed entries for repeats.
 */
#include "tools/signature_list.h"

#include <map>

namespace zurn::tools {
namespace {

// Only space and tab count as blanks, so a tab inside a name is later refused as unprintable.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

ParsedLine ParseSignatureLine(std::string_view line) {
  ParsedLine result;
  // Lists edited elsewhere may carry CR LF line ends.
  while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
  // Trailing blanks were dropped first, so the name length excludes them. Leading blanks go next,
  // so '#' is tested at the first non-blank character.
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  line.remove_prefix(start);
  if (line.empty() || line.front() == '#') return result;

  constexpr size_t kHexDigits = kListSignatureBytes * 2;
  SignatureEntry entry;
  for (size_t i = 0; i < kHexDigits; ++i) {
    int v = i < line.size() ? HexValue(line[i]) : -1;
    if (v < 0) {
      result.error = "signature must be 48 hexadecimal digits";
      return result;
    }
    // Digits fill the zeroed bytes high nibble first: "f7" gives 0*16+15 = 15, then 15*16+7 = 247.
    // A line with fewer than 48 characters reaches the -1 branch above.
    entry.signature[i / 2] = static_cast<uint8_t>(entry.signature[i / 2] * 16 + v);
  }
  line.remove_prefix(kHexDigits);
  // A line holding only the digits passes here and is refused below as missing a name.
  if (!line.empty() && !IsBlank(line.front())) {
    result.error = "signature must be 48 hexadecimal digits followed by a blank";
    return result;
  }
  size_t nameStart = 0;
  while (nameStart < line.size() && IsBlank(line[nameStart])) ++nameStart;
  line.remove_prefix(nameStart);
  if (line.empty()) {
    result.error = "missing virus name";
    return result;
  }
  // Blanks inside the name survive the trimming and count toward the limit.
  if (line.size() > kListMaxNameLength) {
    result.error = "virus name longer than 20 characters";
    return result;
  }
  for (char c : line) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test.
    if (c < 0x20 || c > 0x7E) {
      result.error = "virus name holds a character that is not printable ASCII";
      return result;
    }
  }
  entry.name = std::string(line);
  result.entry = std::move(entry);
  return result;
}

bool ParseSignatureList(std::istream& in, size_t maxEntries, std::vector<SignatureEntry>& entries,
                        ListError& error) {
  // On failure, entries keeps the records read before the faulty line.
  entries.clear();
  std::string text;
  size_t lineNumber = 0;
  while (std::getline(in, text)) {
    ++lineNumber;
    ParsedLine parsed = ParseSignatureLine(text);
    if (!parsed.error.empty()) {
      error = {lineNumber, parsed.error};
      return false;
    }
    if (!parsed.entry) continue;
    // Only records count toward the limit, not blank or comment lines. Exactly maxEntries records
    // pass, and the next record fails with its own line number.
    if (entries.size() == maxEntries) {
      error = {lineNumber, "more than " + std::to_string(maxEntries) + " records"};
      return false;
    }
    parsed.entry->line = lineNumber;
    entries.push_back(std::move(*parsed.entry));
  }
  // A failed read also ends the getline loop, so bad() is what tells it from the normal end of
  // input.
  if (in.bad()) {
    error = {lineNumber + 1, "read error"};
    return false;
  }
  return true;
}

std::string FormatSignatureLine(const SignatureEntry& entry) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(kListSignatureBytes * 2 + 1 + entry.name.size());
  for (uint8_t b : entry.signature) {
    // 247 gives 'f' from 247>>4 = 15 and '7' from 247&15 = 7, which ParseSignatureLine reads back.
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  out += ' ';
  out += entry.name;
  return out;
}

std::vector<ListWarning> FindDuplicates(const std::vector<SignatureEntry>& entries) {
  // Each map keeps the first entry with a given key. On a repeat, emplace fails and returns that
  // earlier entry, whose line and name the warning quotes. One entry can yield both warnings.
  std::map<std::array<uint8_t, kListSignatureBytes>, const SignatureEntry*> bySignature;
  std::map<std::string, const SignatureEntry*> byName;
  std::vector<ListWarning> warnings;
  for (const SignatureEntry& e : entries) {
    if (const auto [it, added] = bySignature.emplace(e.signature, &e); !added) {
      warnings.push_back({e.line, "duplicate signature of line " + std::to_string(it->second->line) + " (" +
                                      it->second->name + "): \"" + e.name + "\" can never be reported"});
    }
    if (const auto [it, added] = byName.emplace(e.name, &e); !added) {
      warnings.push_back({e.line, "duplicate name \"" + e.name + "\" of line " + std::to_string(it->second->line)});
    }
  }
  return warnings;
}

}  // namespace zurn::tools
