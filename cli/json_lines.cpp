#include "cli/json_lines.h"

#include <cstdio>

namespace zurn {
namespace {

// Length of the valid UTF-8 sequence at `i`, 0 when there is none.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = 0;
  unsigned min = 0;
  if (c >= 0xC2 && c <= 0xDF) { n = 2; min = 0x80; }
  else if (c >= 0xE0 && c <= 0xEF) { n = 3; min = 0x800; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 4; min = 0x10000; }
  else return 0;
  if (i + n > s.size()) return 0;
  unsigned cp = c & (0xFF >> (n + 1));
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

const char* ResultName(CheckResult r, bool virusFound) {
  if (virusFound) return "Infected";
  switch (r) {
    case CheckResult::Infected: return "Infected";
    case CheckResult::Clean: return "Clean";
    case CheckResult::NoMacros: return "NoMacros";
    case CheckResult::NotCompound: return "NotCompound";
    case CheckResult::PasswordProtected: return "PasswordProtected";
    default: return "FileError";  // could not be checked is never clean
  }
}

const char* FoundInName(FoundIn where) {
  switch (where) {
    case FoundIn::MacroInspection: return "\"macro\"";
    case FoundIn::WholeFile: return "\"whole-file\"";
    case FoundIn::VbaStored: return "\"vba-stored\"";
    case FoundIn::VbaSource: return "\"vba-source\"";
    default: return "null";
  }
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (size_t n = Utf8SequenceLength(text, i); n != 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
      ++i;
    }
  }
  return out + "\"";
}

std::string FileOutcomeJson(const FileOutcome& o) {
  std::string removal = "null";
  if (o.virusFound) {
    if (o.removalStatus == kMacroRemoved || o.removalStatus == kMacrosDisabled) removal = "\"Removed\"";
    else if (o.removalStatus == kNotRemovable && !o.writeProtected) removal = "\"NonRemovable\"";
    else if (o.removalStatus == kNotRemovable) removal = "\"WriteProtected\"";
    else removal = "\"NotRemoved\"";
  }
  return std::string("{\"path\": ") + JsonString(o.hostPath.empty() ? o.path : o.hostPath) +
         ", \"result\": \"" + ResultName(o.result, o.virusFound) +
         "\", \"virus\": " + (o.virusFound ? JsonString(o.virusName) : std::string("null")) +
         ", \"removal\": " + removal +
         ", \"found_in\": " + (o.virusFound ? FoundInName(o.foundIn) : "null") + "}";
}

std::string SummaryJson(const ScanStatistics& t, bool interrupted) {
  return "{\"summary\": {\"scanned\": " + std::to_string(t.filesScanned) + ", \"infected\": " +
         std::to_string(t.filesInfected) + ", \"removed\": " + std::to_string(t.filesRemoved) +
         ", \"interrupted\": " + (interrupted ? "true" : "false") + "}}";
}

}  // namespace zurn
