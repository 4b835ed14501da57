#pragma once
// What the walk enters and checks beyond the masks: the terminal front end's
// choices. The defaults are the desktop program's rules.

#include <string>
#include <vector>

namespace zurn {

struct WalkRules {
  // The desktop program passes over folders whose names begin with a dot
  // (and says so); the terminal front end enters them unless asked not to.
  bool enterDotFolders = false;
  // Symbolic links met in the walk: said and passed over, or followed.
  bool followLinks = false;
  std::vector<std::string> excludedFiles;    // shell patterns
  std::vector<std::string> excludedFolders;  // shell patterns
};

// True when one of `patterns` matches: a pattern without '/' is matched on
// the entry's `name`, one with '/' on its path `below` the target (folders
// joined by '/', '*' not crossing one).
bool MatchesAnyPattern(const std::vector<std::string>& patterns, const std::string& name, const std::string& below);

}  // namespace zurn
