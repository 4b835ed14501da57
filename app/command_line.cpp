#include "app/command_line.h"

namespace zurn {

bool IsQuietModeCommandLine(const std::vector<std::string>& args) {
  return args.size() >= 4 && args[1] == "/Q_";
}

}  // namespace zurn
