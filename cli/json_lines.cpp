/*
 * Builds the JSON records of a run as single-line strings with a fixed key order. JsonString is
 * the one escaper, and every free text passes through it; fixed words are quoted directly.
 * ResultWord and ActionWord turn a FileOutcome into the words shared with the text lines. Optional
 * keys such as found_in, inner, same_file_as, reason and looked_at are added only when they carry
 * something.
 */
#include "cli/json_lines.h"

#include <cstdio>

#include "cli/utf8.h"

namespace zurn {
namespace {

// Any FoundIn value not listed gives nullptr, and then FoundInMember adds no found_in key.
const char* FoundInWord(FoundIn where) {
  switch (where) {
    case FoundIn::MacroInspection: return "macro";
    case FoundIn::WholeFile: return "whole-file";
    case FoundIn::VbaStored: return "vba-stored";
    case FoundIn::VbaSource: return "vba-source";
    default: return nullptr;
  }
}

// Which search named the virus; only present when a virus was found.
std::string FoundInMember(const FileOutcome& o) {
  const char* where = o.virusFound ? FoundInWord(o.foundIn) : nullptr;
  return where != nullptr ? ", \"found_in\": \"" + std::string(where) + "\"" : std::string();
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
      std::snprintf(buf, sizeof buf, "\\u%04X", 0xDC00u + c);
      out += buf;
      ++i;
    }
  }
  return out + "\"";
}

const char* ResultWord(const FileOutcome& o) {
  if (o.virusFound) return "infected";  // also when cured: it was infected
  // Checked after `virusFound` and before `result`: a file with a virus is "infected" even when it
  // is another name of a file already checked.
  if (!o.sameFileAs.empty()) return "same_file";
  switch (o.result) {
    case CheckResult::Infected: return "infected";
    case CheckResult::Clean: return "clean";
    case CheckResult::NoMacros: return "no_macros";
    case CheckResult::NotCompound: return "not_compound";
    case CheckResult::PasswordProtected: return "password_protected";
    default: return "file_error";  // could not be checked is never clean
  }
}

const char* ActionWord(const FileOutcome& o) {
  if (!o.virusFound) return nullptr;
  // Both kMacroRemoved and kMacrosDisabled read as "removed". kNotRemovable splits on
  // `writeProtected`, and any other status with a virus found is "not_removed".
  if (o.removalStatus == kMacroRemoved || o.removalStatus == kMacrosDisabled) return "removed";
  if (o.removalStatus == kNotRemovable && !o.writeProtected) return "non_removable";
  if (o.removalStatus == kNotRemovable) return "write_protected";
  return "not_removed";
}

std::string StartJson(const RunDescription& run) {
  return "{\"record\": \"start\", \"schema\": " + std::to_string(kJsonSchemaVersion) +
         ", \"program\": \"zurn\", \"version\": " + JsonString(run.version) +
         ", \"database\": {\"path\": " + JsonString(run.databasePath) +
         ", \"records\": " + std::to_string(run.databaseRecords) + "}, \"mode\": " + JsonString(run.mode) + "}";
}

std::string FileOutcomeJson(const FileOutcome& o) {
  const char* action = ActionWord(o);
  // The host path is named when there is one; otherwise `path` is used. `virus` and `action` are
  // always present, as null when no virus was found.
  return std::string("{\"record\": \"file\", \"path\": ") + JsonString(o.hostPath.empty() ? o.path : o.hostPath) +
         ", \"result\": \"" + ResultWord(o) +
         "\", \"virus\": " + (o.virusFound ? JsonString(o.virusName) : std::string("null")) +
         ", \"action\": " + (action != nullptr ? "\"" + std::string(action) + "\"" : std::string("null")) +
         FoundInMember(o) +
         (o.virusFound && !o.inner.empty() ? ", \"inner\": " + JsonString(o.inner) : std::string()) +
         (o.sameFileAs.empty() ? std::string() : ", \"same_file_as\": " + JsonString(o.sameFileAs)) +
         (o.notCheckedReason.empty() ? std::string() : ", \"reason\": " + JsonString(o.notCheckedReason)) + "}";
}

std::string SummaryJson(const RunSummary& s) {
  char elapsed[32];
  // The elapsed time is given with three decimals, so 1.23456 seconds is written as 1.235.
  std::snprintf(elapsed, sizeof elapsed, "%.3f", s.elapsedSeconds);
  return "{\"record\": \"summary\", \"scanned\": " + std::to_string(s.counts.filesScanned) +
         ", \"infected\": " + std::to_string(s.counts.filesInfected) +
         ", \"removed\": " + std::to_string(s.counts.filesRemoved) +
         ", \"not_checked\": " + std::to_string(s.counts.notChecked) + ", \"errors\": " + std::to_string(s.errors) +
         ", \"interrupted\": " + (s.interrupted ? "true" : "false") + ", \"elapsed_seconds\": " + elapsed +
         (s.counts.filesLookedAt != 0 ? ", \"looked_at\": " + std::to_string(s.counts.filesLookedAt) : std::string()) +
         "}";
}

std::string BatchEndJson(uint64_t batch, const RunSummary& now, const RunSummary& atStart) {
  // Each count is the total now less the total at the batch's start. For example, 12 scanned now
  // and 9 at the start gives "scanned": 3.
  const auto delta = [](uint64_t a, uint64_t b) { return std::to_string(a - b); };
  return "{\"record\": \"batch_end\", \"batch\": " + std::to_string(batch) +
         ", \"scanned\": " + delta(now.counts.filesScanned, atStart.counts.filesScanned) +
         ", \"infected\": " + delta(now.counts.filesInfected, atStart.counts.filesInfected) +
         ", \"removed\": " + delta(now.counts.filesRemoved, atStart.counts.filesRemoved) +
         ", \"not_checked\": " + delta(now.counts.notChecked, atStart.counts.notChecked) +
         ", \"errors\": " + delta(now.errors, atStart.errors) +
         (now.counts.filesLookedAt != atStart.counts.filesLookedAt
              ? ", \"looked_at\": " + delta(now.counts.filesLookedAt, atStart.counts.filesLookedAt)
              : std::string()) +
         "}";
}

std::string NotCheckedJson(const NotCheckedEntry& e) {
  // Carries the same keys as a file record, with virus and action fixed to null, so a reader can
  // treat both kinds of record alike.
  return "{\"record\": \"file\", \"path\": " + JsonString(e.path) + ", \"result\": \"not_checked\", \"reason\": " +
         JsonString(e.reason) + ", \"virus\": null, \"action\": null}";
}

}  // namespace zurn
