#pragma once
// Opening the folder that holds a file in the desktop's file manager. The
// folder's bytes go to xdg-open as one argument, never through a shell, so a
// name with spaces, quotes or bytes that are not UTF-8 arrives unchanged.

#include <functional>
#include <string>
#include <vector>

namespace zurn {

// Starts a program (looked up on PATH) with these arguments and does not wait
// for it; argv[0] is the program. False when it could not be started.
using ProgramLauncher = std::function<bool(const std::vector<std::string>& argv)>;

bool LaunchDetached(const std::vector<std::string>& argv);

// The folder part of a host path ("/a/b/c.doc" -> "/a/b", "/c.doc" -> "/").
std::string ContainingFolder(const std::string& hostPath);

// Runs `xdg-open FOLDER` through the launcher.
bool OpenContainingFolder(const std::string& hostPath, const ProgramLauncher& launch);

}  // namespace zurn
