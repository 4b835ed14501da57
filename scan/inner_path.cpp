/*
 * Keeps a long inner path short: ".../" plus its last two parts.
 */
#include "scan/inner_path.h"

namespace zurn {

std::string ShortInnerPath(const std::string& inner) {
  if (inner.size() <= kShortInnerPathLength) return inner;
  const size_t last = inner.find_last_of('/');
  const size_t before = last == std::string::npos || last == 0 ? std::string::npos : inner.find_last_of('/', last - 1);
  // With fewer than three parts, or only an empty leading part, the path is returned whole however
  // long it is.
  if (before == std::string::npos || before == 0) return inner;
  return ".../" + inner.substr(before + 1);
}

}  // namespace zurn
