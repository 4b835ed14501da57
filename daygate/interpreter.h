#pragma once
// Starting the command interpreter: COMSPEC when it is set, else /bin/sh,
// run as {interpreter, "-c", command} with the inherited environment.

#include <optional>
#include <string>

namespace zurn {

inline constexpr char kDefaultInterpreter[] = "/bin/sh";

std::string ChooseInterpreter(const std::optional<std::string>& comspec);

// Starts the interpreter without going through a shell of our own and waits
// for it. False when it could not be started; its own exit status does not
// matter.
bool RunInterpreter(const std::string& interpreter, const std::string& command);

}  // namespace zurn
