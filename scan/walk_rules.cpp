/*
 * Tests walk entries against shell patterns with POSIX fnmatch, matching each pattern against
 * either the bare name or the path below the target.
 */
#include "scan/walk_rules.h"

#include <fnmatch.h>

namespace zurn {

bool MatchesAnyPattern(const std::vector<std::string>& patterns, const std::string& name, const std::string& below) {
  for (const std::string& pattern : patterns) {
    const bool onPath = pattern.find('/') != std::string::npos;
    const std::string& subject = onPath ? below : name;
    // FNM_PATHNAME keeps a wildcard from matching across a '/'.
    if (::fnmatch(pattern.c_str(), subject.c_str(), onPath ? FNM_PATHNAME : 0) == 0) return true;
  }
  return false;
}

}  // namespace zurn
