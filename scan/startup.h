#pragma once
// The start-up shared by the desktop program and the terminal front end:
// option defaults, the paths next to the program, the virus database and the
// saved settings. Shows nothing: the caller turns the status into its message.

#include <string>

#include "engine/signatures/database_format.h"
#include "scan/database_problem.h"
#include "scan/scan_session.h"
#include "scan/user_file_paths.h"

namespace zurn {

inline constexpr const char* kDatabaseFailedText = "ZURN can not load virus tables!";

enum class StartupStatus { Ready, DatabaseFailed };

// The folder holding the program (host path, no trailing slash; "." for a
// bare program name).
std::string ProgramDirectory(const std::string& programPath);

// The database a program in `programDirectory` uses when none is named: the
// one beside it, else the one in the data folder of its install prefix
// (bin/../share/zurn), else (missing) the one beside it.
std::string DefaultDatabasePath(const std::string& programDirectory);

// Defaults, paths (ChooseUserFilePaths for whether this user may write in the
// program's folder, and this process's environment), database, settings, in
// that order. The default report is kept beside the program when its DOS form
// is not known or longer than a report path may be. programPath: the
// program file's host path. databasePath: another database file instead of
// DefaultDatabasePath ("" for that one); a database that loads but holds no
// record, or does not descramble, fails as well. After DatabaseFailed
// (startup.databaseFailed = 1) the settings are not read.
StartupStatus InitialiseOptions(ScanSession& session, const std::string& programPath,
                                const std::string& databasePath = "");

// The same with the program folder's writability and the environment given
// (the root user may write in any folder).
StartupStatus InitialiseOptions(ScanSession& session, const std::string& programPath,
                                const std::string& databasePath, bool programDirectoryWritable,
                                const UserEnvironment& environment);

}  // namespace zurn
