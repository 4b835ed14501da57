/*
 * Starts programs without waiting for them and derives the folder to show; OpenContainingFolder
 * passes ContainingFolder's result to whichever launcher it is given.
 */
#include "app/folder_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace zurn {

bool LaunchDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  // Reaped when it ends, so that no zombie stays behind; nobody waits for it.
  std::thread([pid] {
    int status = 0;
    // Retries only when a signal interrupts the wait; any other failure ends the thread.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::string ContainingFolder(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  // A bare name such as "c.doc" has no slash and yields the current folder.
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

bool OpenContainingFolder(const std::string& hostPath, const ProgramLauncher& launch) {
  if (hostPath.empty() || !launch) return false;
  return launch({"xdg-open", ContainingFolder(hostPath)});
}

}  // namespace zurn
