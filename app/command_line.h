#pragma once
// The command line of wzurn: quiet single-file mode or the interactive run.

#include <string>
#include <vector>

namespace zurn {

// args includes argument 0 (the program). Quiet mode needs at least four
// arguments and exactly "/Q_" (same case, nothing more) as argument 1; the file
// is argument 2, the virus name argument 3, further arguments are ignored.
bool IsQuietModeCommandLine(const std::vector<std::string>& args);

}  // namespace zurn
