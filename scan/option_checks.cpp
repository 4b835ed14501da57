#include "scan/option_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "scan/scan_options.h"
#include "scan/upper_case.h"

namespace zurn {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The shared character walk of a mask and a report file name, with the set of
// characters each forbids.
bool IsValidNamePattern(std::string_view text, std::string_view forbidden) {
  bool dotSeen = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') return true;
    if (IsBlank(c)) return false;
    if (c == '.') {
      if (dotSeen || i == 0 || i > 8 || text.size() - i > 4) return false;
      dotSeen = true;
      continue;
    }
    if (!dotSeen && i > 7) return false;
    if (forbidden.find(c) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

bool IsValidMask(std::string& text) {
  text = ToUpperAscii(text);
  if (text.empty() || text.size() > kMaxMaskLength) return false;
  return IsValidNamePattern(text, ":/\"';\\,`|");
}

bool IsValidGlobMask(const std::string& text) {
  // A blank would read as a second mask ("*.DOC *.XLS"): one mask, '?' for a blank in a name.
  return !text.empty() && text.size() <= 255 && text.find_first_of(std::string("/ \t\n\0", 5)) == std::string::npos;
}

bool IsValidReportPath(const DosServices& dos, std::string& text) {
  text = ToUpperAscii(text);
  std::string name = text;
  const size_t slash = text.find_last_of('\\');
  if (slash != std::string::npos) {
    std::string directory = text.substr(0, slash + 1);
    if (!DirectoryExists(dos, directory)) return false;
    name = text.substr(slash + 1);
  }
  if (name.size() > 12) return false;
  return IsValidNamePattern(name, ":/\"';*?,`|");
}

bool DirectoryExists(const DosServices& dos, std::string& text) {
  text = ToUpperAscii(text);
  std::string drivePrefix;
  std::string directory = text;
  if (text.size() >= 2 && text[1] == ':') {
    if (text[0] < 'A' || text[0] > 'Z') return false;
    drivePrefix = text.substr(0, 2);
    directory = text.substr(2);
  }
  if (directory.empty()) directory.push_back('\\');
  if (directory.size() > 1 && directory.back() == '\\') directory.pop_back();
  // Resolved without changing any current drive or directory.
  std::string dosPath = drivePrefix;
  dosPath.append(directory);
  const auto host = dos.ToHostPath(dosPath);
  if (!host) return false;
  struct stat st {};
  return stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(host->c_str(), X_OK) == 0;
}

}  // namespace zurn
