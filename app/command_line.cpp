/*
 * Turns the argument vector into one WzurnCommandLine decision. Quiet mode is checked first and
 * skips all other parsing. Otherwise arguments are read left to right: help and version end the
 * scan at once, the first bad option returns an Error, and other words are collected as paths.
 * Only after the scan are the path count and the folder's existence checked.
 */
#include "app/command_line.h"

#include <filesystem>
#include <system_error>

namespace zurn {
namespace {

bool IsToolkitOptionWithValue(const std::string& arg) {
  return arg == "-platform" || arg == "-style" || arg == "-display";
}

}  // namespace

bool IsQuietModeCommandLine(const std::vector<std::string>& args) {
  // With {"wzurn", "/Q_", "a.doc"} the size is 3, so this is false; both words then become paths
  // and parsing fails with the one-folder error.
  return args.size() >= 4 && args[1] == "/Q_";
}

WzurnCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  WzurnCommandLine line;
  if (IsQuietModeCommandLine(args)) {
    line.action = WzurnCommandLine::Action::Quiet;
    return line;
  }
  const auto fail = [&line](std::string message) {
    line.action = WzurnCommandLine::Action::Error;
    line.message = std::move(message);
    return line;
  };
  bool optionsEnd = false;
  std::vector<std::string> paths;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && (arg == "--help" || arg == "-h")) {
      line.action = WzurnCommandLine::Action::Help;
      return line;
    } else if (!optionsEnd && arg == "--version") {
      line.action = WzurnCommandLine::Action::Version;
      return line;
    } else if (!optionsEnd && IsToolkitOptionWithValue(arg)) {
      // Consumes the value so that "-platform xcb" does not leave "xcb" as a path; a missing value
      // is an Error.
      if (++i == args.size()) return fail("option " + arg + " needs a value");
    } else if (!optionsEnd && arg.size() > 1 && arg.front() == '-') {
      return fail("unknown option " + arg);
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() > 1) return fail("only one folder can be scanned at a time");
  if (paths.empty()) return line;
  std::error_code error;
  // The error_code overload keeps is_directory from throwing, and any failure reads as "not a
  // folder".
  if (paths.front().empty() || !std::filesystem::is_directory(paths.front(), error)) {
    return fail(paths.front() + ": not a folder");
  }
  line.target = paths.front();
  return line;
}

std::string UsageText() {
  return "Usage: wzurn [FOLDER]\n"
         "       wzurn /Q_ FILE VIRUS-NAME\n"
         "\n"
         "Opens the desktop scanner. FOLDER, when given, is the folder the scan\n"
         "starts on (the current drive's root otherwise). The second form checks\n"
         "one file, named by a caller that found VIRUS-NAME in it, and asks\n"
         "whether to remove the virus or delete the file.\n"
         "\n"
         "  --help      show this text and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "Exit status: 0, or 2 when the command line is wrong.\n";
}

}  // namespace zurn
