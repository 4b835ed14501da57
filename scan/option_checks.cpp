#include "scan/option_checks.h"

#include <cctype>
#include <string_view>

namespace zurn {
namespace {

void ToCapitals(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The 8.3 shape shared by masks and report file names; `forbidden` is the set
// of characters the name may not hold.
bool IsValidNamePattern(const std::string& text, std::string_view forbidden) {
  bool dotSeen = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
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
  ToCapitals(text);
  if (text.empty() || text.size() > 12) return false;
  // A zero byte ended the text for the old checks; here it would be kept in the
  // mask, so it is refused.
  if (text.find('\0') != std::string::npos) return false;
  return IsValidNamePattern(text, std::string_view(":/\"';\\,`|", 9));
}

bool IsValidReportPath(std::string& text, const DosServices& dos) {
  ToCapitals(text);
  if (text.find('\0') != std::string::npos) return false;
  std::string name = text;
  const size_t lastBackslash = text.rfind('\\');
  if (lastBackslash != std::string::npos) {
    std::string directory = text.substr(0, lastBackslash + 1);
    if (!DirectoryExists(directory, dos)) return false;
    name = text.substr(lastBackslash + 1);
  }
  if (name.size() > 12) return false;
  return IsValidNamePattern(name, std::string_view(":/\"';*?,`|", 10));
}

bool DirectoryExists(std::string& text, const DosServices& dos) {
  ToCapitals(text);
  DosServices probe = dos;  // the caller's drive state is never touched
  int drive = probe.CurrentDrive();
  size_t start = 0;
  if (text.size() >= 2 && text[1] == ':') {
    if (text[0] < 'A' || text[0] > 'Z') return false;
    drive = text[0] - 'A';
    start = 2;
  }
  std::string path(1, static_cast<char>('A' + drive));
  path += ':';
  path.append(text, start, std::string::npos);
  // An empty directory is the root; a trailing backslash goes unless it is the root.
  if (path.size() == 2) path += '\\';
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  if (!probe.SelectDrive(drive)) return false;
  return probe.ChangeDirectory(path);
}

}  // namespace zurn
