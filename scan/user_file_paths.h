#pragma once
// Where the settings file and the default report live. Beside the program
// when the user may write in its folder (a program run where it was built or
// unpacked); for an installed program (a folder the user can not write, or a
// system folder such as /usr/bin, which root can write), in the user's own
// folders: the settings in CONFIG/zurn, the report in
// STATE/zurn (CONFIG: $XDG_CONFIG_HOME, else ~/.config; STATE:
// $XDG_STATE_HOME, else ~/.local/state). Those folders are made, 0700 and
// checked as the undo journals' folder is, only when a file is written there.

#include <string>

#include "scan/scan_options.h"

namespace zurn {

inline constexpr const char* kReportFileName = "ZURNW.LOG";
inline constexpr const char* kSettingsFileName = "ZURNW.INI";

// The environment values the choice reads ("" when not set).
struct UserEnvironment {
  std::string home;        // HOME
  std::string configHome;  // XDG_CONFIG_HOME
  std::string stateHome;   // XDG_STATE_HOME
  static UserEnvironment FromProcess();
};

// Host paths. A base is the user's folder whose "zurn" folder holds the file,
// "" for a file beside the program.
struct UserFilePaths {
  std::string settingsPath;
  std::string settingsBase;
  std::string reportPath;
  std::string reportBase;
  std::string reportBesideProgram;  // where the report goes when reportPath can not be used
};

// True for a folder of the installed system (/usr, /bin, /sbin, /opt and
// below); `programDirectory` is absolute and normalised.
bool IsSystemProgramFolder(const std::string& programDirectory);

// Beside the program when its folder is writable and not a system folder; else
// in the user's folders. When a file's base folder is not known (no usable XDG
// variable and no absolute HOME) the file stays beside the program, except the
// settings of a program in a system folder: their path is then "" (not kept).
UserFilePaths ChooseUserFilePaths(const std::string& programDirectory, bool programDirectoryWritable,
                                  const UserEnvironment& environment);

// Makes the folder of the default report when `reportPath` (DOS form, any
// case) names it and it lies in the user's state folder. A folder that can
// not be made safe is left alone: the report then fails to open, as any
// report that can not be written does.
void MakeDefaultReportFolder(const std::string& reportPath, const StartupValues& startup);

}  // namespace zurn
