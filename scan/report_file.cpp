#include "scan/report_file.h"

#include <cstdio>
#include <string_view>

#include "scan/inner_path.h"

namespace zurn {
namespace {

constexpr const char* kRule = "+----------------------------------------------------------------------------+";
constexpr const char* kTitle =
    "| ZurnW - Macro Virus Check for Windows v.2.69                               |";
constexpr const char* kSummaryRule =
    "\n\n            ------------------------------------------------------\n";
constexpr size_t kVirusLineWidth = 58;

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string CounterLine(const char* label, uint32_t value) {
  return std::string("\n                             ") + label + " " + std::to_string(value);
}

}  // namespace

bool ReportFile::Open(const std::string& hostPath, bool append) {
  // Binary: the CR LF line ends are written here, not by the C library.
  return file_.Open(hostPath, append ? "ab" : "wb");
}

void ReportFile::Write(const std::string& text) {
  if (!file_.IsOpen()) return;
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  file_.Write(out);
}

void ReportFile::WriteRunHeader(const std::tm& when, const std::string& fullPath) {
  std::string text = kRule;
  text += std::string("\n") + kTitle;
  text += std::string("\n") + kRule;
  text += "\n\nDate and time of checking:    " + TwoDigits(when.tm_mday) + "-" + TwoDigits(when.tm_mon + 1) +
          "-" + std::to_string(when.tm_year + 1900) + "   " + TwoDigits(when.tm_hour) + ":" +
          TwoDigits(when.tm_min) + ":" + TwoDigits(when.tm_sec) + "\n";
  text += "\nPath of checking: " + fullPath + "\n";
  Write(text);
}

void ReportFile::WriteFileEntry(const std::string& pathBuffer, const std::string& path, bool virusFound,
                                const std::string& virusName, int8_t removalStatus, CheckResult result,
                                const std::string& inner) {
  if (dirHeaderPending != 0) {
    // The directory is the text before the last backslash that stands at or
    // after the second character, looking back from the one before the last.
    size_t cut = 0;
    if (pathBuffer.size() >= 2) {
      for (size_t i = pathBuffer.size() - 2; i >= 1; --i) {
        if (pathBuffer[i] == '\\') {
          cut = i;
          break;
        }
      }
    }
    Write("\n\n" + pathBuffer.substr(0, cut) + "\\");
    dirHeaderPending = 0;
  }
  std::string line = "\n  " + path + " - ";
  if (virusFound) {
    line += "VIRUS \"" + virusName + "\" FOUND !";
    // The line so far, without its leading newline, is padded to 58 columns.
    size_t width = line.size() - 1;
    if (width < kVirusLineWidth) line.append(kVirusLineWidth - width, ' ');
    line += (removalStatus == kMacroRemoved || removalStatus == kMacrosDisabled) ? "- Removed." : "- NOT REMOVED !";
    // A virus inside the file (a package part, an archive member): where, on a line of its own.
    if (!inner.empty()) line += "\n      in " + ShortInnerPath(inner);
  } else if (result == CheckResult::FileError) {
    line += "- File error (open, read or other).";
  } else if (result == CheckResult::NotCompound) {
    line += "Not Word (6.0 or higher) or Excel file.";
  } else if (result == CheckResult::PasswordProtected) {
    line += "File was not checked (password-protected).";
  } else {
    line += "Not infected.";
  }
  Write(line);
}

void ReportFile::WriteNotCheckedEntry(const std::string& hostPath, const std::string& reason) {
  // A control character in a name (a newline would start a line of its own)
  // is written as \xHH.
  std::string path;
  for (char c : hostPath) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      path += escaped;
    } else {
      path += c;
    }
  }
  Write("\n  " + path + " - Not checked: " + reason);
}

void ReportFile::WriteInterruption() { Write("\n\nINTERRUPTED BY USER !"); }

void ReportFile::WriteSummary(const ScanStatistics& stats) {
  std::string text;
  if (stats.filesInfected != 0) {
    text = "\n\n            ------------------ VIRUSES FOUND ! -------------------\n";
  } else {
    text = std::string("\n\n  No viruses found in checked files.") + kSummaryRule;
  }
  text += CounterLine("Files scanned:", stats.filesScanned);
  text += CounterLine("Infected     :", stats.filesInfected);
  text += CounterLine("Virus removed:", stats.filesRemoved);
  text += kSummaryRule;
  Write(text);
  // The report is kept open between runs; each finished run is put on disk so
  // that it can be read while the program stays open.
  file_.Flush();
}

void ReportFile::WriteRunSeparator() { Write("\n\n"); }

}  // namespace zurn
