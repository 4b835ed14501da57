/*
 * Chooses host paths for the settings file and the default report from the program's folder and
 * the user's environment, and makes the default report's private folder when it is needed. Both
 * files start beside the program; when that folder is not writable or belongs to the installed
 * system, each moves under its XDG base folder whenever that base is known.
 */
#include "scan/user_file_paths.h"

#include <string_view>

#include "platform/private_folder.h"
#include "scan/upper_case.h"

namespace zurn {
namespace {

std::string JoinHost(const std::string& directory, const std::string& name) {
  // Avoids a doubled slash: "/" and "ZURNW.INI" give "/ZURNW.INI".
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

}  // namespace

bool IsSystemProgramFolder(const std::string& programDirectory) {
  for (const std::string_view root : {"/usr", "/bin", "/sbin", "/opt"}) {
    if (programDirectory.starts_with(root) &&
        (programDirectory.size() == root.size() || programDirectory[root.size()] == '/')) {
      return true;
    }
  }
  return false;
}

UserEnvironment UserEnvironment::FromProcess() {
  return {EnvironmentValue("HOME"), EnvironmentValue("XDG_CONFIG_HOME"), EnvironmentValue("XDG_STATE_HOME")};
}

UserFilePaths ChooseUserFilePaths(const std::string& programDirectory, bool programDirectoryWritable,
                                  const UserEnvironment& environment) {
  UserFilePaths paths;
  const bool systemFolder = IsSystemProgramFolder(programDirectory);
  paths.settingsPath = JoinHost(programDirectory, kSettingsFileName);
  paths.reportBesideProgram = JoinHost(programDirectory, kReportFileName);
  paths.reportPath = paths.reportBesideProgram;
  // Root may write in /usr/bin, but an installed program keeps nothing there.
  if (programDirectoryWritable && !systemFolder) return paths;
  paths.settingsBase = XdgBaseFolder(environment.configHome, environment.home, "/.config");
  if (!paths.settingsBase.empty()) {
    paths.settingsPath = JoinHost(JoinHost(paths.settingsBase, kPrivateFolderName), kSettingsFileName);
  } else if (systemFolder) {
    // A non-system folder that is not writable keeps the settings beside the program instead.
    paths.settingsPath.clear();  // no file: the settings last until the program ends
  }
  paths.reportBase = XdgBaseFolder(environment.stateHome, environment.home, "/.local/state");
  if (!paths.reportBase.empty()) {
    paths.reportPath = JoinHost(JoinHost(paths.reportBase, kPrivateFolderName), kReportFileName);
  }
  return paths;
}

void MakeDefaultReportFolder(const std::string& reportPath, const StartupValues& startup) {
  // Compared in upper case because the DOS path may come in any case; the folder's open result and
  // error text are ignored.
  if (startup.reportBase.empty() || ToUpperAscii(reportPath) != ToUpperAscii(startup.defaultReportPath)) return;
  std::string error;
  OpenPrivateFolder(startup.reportBase, error);
}

}  // namespace zurn
