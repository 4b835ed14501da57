#pragma once
// The command line of wzurn: quiet single-file mode, the interactive run on an
// optional folder, or a text printed without opening any window.

#include <string>
#include <vector>

namespace zurn {

// args includes argument 0 (the program). Quiet mode needs at least four
// arguments and exactly "/Q_" (same case, nothing more) as argument 1; the file
// is argument 2, the virus name argument 3, further arguments are ignored.
bool IsQuietModeCommandLine(const std::vector<std::string>& args);

struct WzurnCommandLine {
  enum class Action { Run, Quiet, Help, Version, Error };
  Action action = Action::Run;
  std::string target;   // Run: the folder to scan as given ("" when none)
  std::string message;  // Error: what is wrong, without the program's name
};

// Decided before any window exists, so that --help, --version and a bad
// argument need no display. The toolkit's own "-platform NAME", "-style NAME"
// and "-display NAME" pass through to it. A target must be a folder.
WzurnCommandLine ParseCommandLine(const std::vector<std::string>& args);

// What --help prints.
std::string UsageText();

}  // namespace zurn
