/*
 * Turns paths and scan results into one-line text. TextPath escapes backslashes, control bytes
 * and, on request, invalid UTF-8. FileOutcomeText builds the tab-separated outcome line from it,
 * and SummaryText the closing verdict and counters.
 */
#include "cli/text_lines.h"

#include <cstdio>

#include "cli/json_lines.h"
#include "cli/utf8.h"
#include "scan/inner_path.h"

namespace zurn {

std::string TextPath(std::string_view path, bool escapeNonUtf8) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size();) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    size_t n = 1;
    // Control bytes are escaped in both modes. Bytes of 0x80 and above are escaped only when they
    // do not start a valid UTF-8 sequence and escapeNonUtf8 is set.
    bool escape = c < 0x20 || c == 0x7F;
    if (c >= 0x80) {
      n = Utf8SequenceLength(path, i);
      escape = n == 0 && escapeNonUtf8;
      // An invalid byte is taken alone, so the next byte is checked again: C3 followed by ( gives
      // \xC3 and then (.
      if (n == 0) n = 1;
    }
    // Doubling the backslash keeps a name that holds the text \x41 (written \\x41) apart from an
    // escaped byte 0x41.
    if (c == '\\') {
      out += "\\\\";
    } else if (escape) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.append(path.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string FileOutcomeText(const FileOutcome& o, bool escapeNonUtf8) {
  const char* action = ActionWord(o);
  // The host path wins, and the outcome's own path is used only when the host path is empty.
  return TextPath(o.hostPath.empty() ? o.path : o.hostPath, escapeNonUtf8) + '\t' + ResultWord(o) + '\t' +
         (o.virusFound ? TextPath(o.virusName, escapeNonUtf8) : std::string("-")) + '\t' +
         (action != nullptr ? action : "-") +
         // A virus inside the file: where, as a fifth column.
         (o.virusFound && !o.inner.empty() ? "\tin " + TextPath(ShortInnerPath(o.inner), escapeNonUtf8) : std::string());
}

std::string SummaryText(const RunSummary& s) {
  const ScanStatistics& c = s.counts;
  std::string verdict;
  if (s.interrupted) verdict = "Scanning interrupted by user!\n";
  if (c.filesInfected == 0) {
    verdict += "No viruses found in checked files.\n";
  } else {
    // The counts are equal only when every infected file was removed: 3 infected and 2 removed
    // gives NOT completely removed.
    verdict += c.filesInfected == c.filesRemoved ? "Viruses found and completely removed.\n"
                                                  : "Viruses found and NOT completely removed!\n";
  }
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.3f", s.elapsedSeconds);
  // A folder scan by content also says how many files it opened to tell.
  const std::string lookedAt =
      c.filesLookedAt != 0 ? "\nLooked at    : " + std::to_string(c.filesLookedAt) : std::string();
  // The Looked at line appears only for a nonzero count.
  return verdict + "Files scanned: " + std::to_string(c.filesScanned) + lookedAt +
         "\nInfected     : " + std::to_string(c.filesInfected) +
         "\nVirus removed: " + std::to_string(c.filesRemoved) +
         "\nNot checked  : " + std::to_string(c.notChecked) + "\nErrors       : " + std::to_string(s.errors) +
         "\nTime         : " + elapsed + " s\n";
}

}  // namespace zurn
