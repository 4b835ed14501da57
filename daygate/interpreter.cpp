/*
 * Starts the chosen interpreter as a child process with the command after -c and blocks until it
 * ends, without looking at its exit status.
 */
#include "daygate/interpreter.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace zurn {

std::string ChooseInterpreter(const std::optional<std::string>& comspec) {
  return comspec ? *comspec : std::string(kDefaultInterpreter);
}

bool RunInterpreter(const std::string& interpreter, const std::string& command) {
  std::string dashC = "-c";
  std::string program = interpreter;
  std::string text = command;
  // posix_spawn takes non-const char pointers, so the strings are local copies whose buffers can
  // be handed over.
  char* argv[] = {program.data(), dashC.data(), text.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn reports a failed exec of the interpreter as its own error.
  if (::posix_spawn(&pid, interpreter.c_str(), nullptr, nullptr, argv, environ) != 0) {
    return false;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace zurn
