// DOS wildcard matching: the name and the mask are each split at their last
// dot, and the two parts are matched on their own.

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_services.h"

namespace zurn {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// '*' matches any run; '?' one character, or nothing once the part is used
// up. Matched by dynamic programming over (pattern position, text position),
// so that no mask of stars can make a long file name take exponential time.
bool MatchPart(std::string_view pattern, std::string_view text) {
  if (pattern == "*") return true;  // the usual base of a mask, asked for every name the walk meets
  const size_t P = pattern.size();
  const size_t T = text.size();
  // next[j]: the rest of the pattern after position i matches text from j.
  // Rows of short names live on the stack: the walk matches every name it meets.
  constexpr size_t kOnStack = 64;
  std::array<char, 2 * kOnStack> stack{};
  std::vector<char> heap(T + 1 > kOnStack ? 2 * (T + 1) : 0, 0);
  char* next = heap.empty() ? stack.data() : heap.data();
  char* current = next + (T + 1);
  next[T] = 1;  // an empty pattern matches only the empty rest
  for (size_t i = P; i-- > 0;) {
    const char p = pattern[i];
    for (size_t j = T + 1; j-- > 0;) {
      const bool more = j < T;
      if (p == '*') {
        current[j] = next[j] || (more && current[j + 1]);
      } else if (p == '?') {
        current[j] = more ? next[j + 1] : next[j];
      } else {
        current[j] = more && Upper(text[j]) == Upper(p) && next[j + 1];
      }
    }
    std::swap(next, current);
  }
  return next[0] != 0;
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
