// DOS wildcard matching: the name and the mask are each split at their last
// dot, and the two parts are matched on their own.

#include <string_view>

#include "platform/dos_services.h"

namespace zurn {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// '*' matches any run; '?' one character, or nothing once the part is used up.
// Recursion depth is bounded by the length of the pattern; '*' runs are
// collapsed so that a pattern of many stars cannot blow up.
bool MatchPart(std::string_view pattern, std::string_view text) {
  while (!pattern.empty()) {
    char p = pattern.front();
    if (p == '*') {
      while (!pattern.empty() && pattern.front() == '*') pattern.remove_prefix(1);
      if (pattern.empty()) return true;
      for (size_t skip = 0; skip <= text.size(); ++skip) {
        if (MatchPart(pattern, text.substr(skip))) return true;
      }
      return false;
    }
    if (p == '?') {
      pattern.remove_prefix(1);
      if (!text.empty()) text.remove_prefix(1);
      continue;
    }
    if (text.empty() || Upper(text.front()) != Upper(p)) return false;
    pattern.remove_prefix(1);
    text.remove_prefix(1);
  }
  return text.empty();
}

void SplitAtLastDot(std::string_view s, std::string_view& base, std::string_view& ext) {
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    base = s;
    ext = {};
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

}  // namespace

bool MatchesDosMask(const std::string& name, const std::string& mask) {
  std::string_view nameBase, nameExt, maskBase, maskExt;
  SplitAtLastDot(name, nameBase, nameExt);
  SplitAtLastDot(mask, maskBase, maskExt);
  return MatchPart(maskBase, nameBase) && MatchPart(maskExt, nameExt);
}

}  // namespace zurn
