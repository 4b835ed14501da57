#pragma once
// Which file names a mask of the walk takes: a DOS mask (the desktop
// program's and the default ones) or a Unix glob given to the terminal front
// end, both without regard to case.

#include <string>

namespace zurn {

bool MatchesFileMask(const std::string& name, const std::string& mask, bool glob);

}  // namespace zurn
