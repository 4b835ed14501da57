/*
 * Prepares a scan session at start: resets options, counters and the report, works out where the
 * settings and the default report live, then loads the virus database and, only when that
 * succeeds, the saved settings. The short overload checks with access whether this process may
 * write in the program's folder and reads the process environment, then calls the long one, which
 * takes both as arguments. Because the settings are read last, saved values override the defaults
 * set before them.
 */
#include "scan/startup.h"

#include <unistd.h>

#include <filesystem>

#include "engine/signatures/virus_database.h"
#include "scan/settings_file.h"

namespace zurn {
namespace {

std::string AbsoluteProgramDirectory(const std::string& programPath) {
  std::error_code ec;
  std::string directory = ProgramDirectory(programPath);
  const auto absolute = std::filesystem::absolute(directory, ec);
  // When absolute fails the directory stays as ProgramDirectory gave it; otherwise "bin/../bin"
  // becomes a normalised absolute path.
  if (!ec) directory = absolute.lexically_normal().string();
  // A trailing slash is dropped except on the root, so "/" stays "/".
  if (directory.size() > 1 && directory.ends_with('/')) directory.pop_back();
  return directory;
}

}  // namespace

StartupStatus InitialiseOptions(ScanSession& session, const std::string& programPath,
                                const std::string& databasePath) {
  const std::string directory = AbsoluteProgramDirectory(programPath);
  return InitialiseOptions(session, programPath, databasePath, ::access(directory.c_str(), W_OK) == 0,
                           UserEnvironment::FromProcess());
}

StartupStatus InitialiseOptions(ScanSession& session, const std::string& programPath,
                                const std::string& databasePath, bool programDirectoryWritable,
                                const UserEnvironment& environment) {
  ScanOptions& options = session.options;
  StartupValues& startup = session.startup;
  session.engine = RealDocumentEngine();

  session.report.Close();
  options.scanMode = kScanOnly;
  options.useOwnMask = 0;
  options.reportEnabled = 0;
  options.fullReport = 0;
  startup.overwriteMacroText = 1;

  const int drive = session.dos.CurrentDrive();
  // The drive number counts from 0 for A, so drive 2 gives "C:\".
  startup.targetPath = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  startup.lastOpenedReportPath.clear();
  // The path buffer gets the bare drive root before the suffix is appended to the target.
  session.runState.pathBuffer = startup.targetPath;
  startup.targetPath += kTargetSuffix;

  const std::string directory = AbsoluteProgramDirectory(programPath);
  const UserFilePaths paths = ChooseUserFilePaths(directory, programDirectoryWritable, environment);
  startup.settingsPath = paths.settingsPath;
  startup.settingsBase = paths.settingsBase;
  // The report path is shown and stored in its DOS form, which must fit the
  // options' report path.
  const auto userReport = session.dos.ToDosPath(paths.reportPath);
  // The user's report is taken only when its base is known, its DOS form exists and fits the
  // report path field; otherwise the report beside the program is used, in DOS form when known and
  // as the host path otherwise.
  if (!paths.reportBase.empty() && userReport && userReport->size() <= kMaxReportPathLength) {
    options.reportPath = *userReport;
    startup.reportBase = paths.reportBase;
  } else {
    options.reportPath = session.dos.ToDosPath(paths.reportBesideProgram).value_or(paths.reportBesideProgram);
    // An empty reportBase makes MakeDefaultReportFolder do nothing for the report beside the
    // program.
    startup.reportBase.clear();
  }
  // Kept so that MakeDefaultReportFolder can recognise the default report later.
  startup.defaultReportPath = options.reportPath;

  options.ownMask = "*.*";
  options.soundEffects = 1;
  session.stats = {};
  session.runState.startDrive = drive;
  startup.largeFonts = 0;

  const std::string database = databasePath.empty() ? DefaultDatabasePath(directory) : databasePath;
  // An empty table would call every file clean.
  if (!LoadUsableDatabase(database, session.virusTable).empty()) {
    // A non-empty result from LoadUsableDatabase means failure; the table is emptied and prepared
    // before returning DatabaseFailed.
    session.virusTable.records.clear();
    session.virusTable.Prepare();
    startup.databaseFailed = 1;
    return StartupStatus::DatabaseFailed;
  }
  // Reached only after the database loaded, so DatabaseFailed never reads settings.
  LoadSettings(options, startup);
  return StartupStatus::Ready;
}

}  // namespace zurn
