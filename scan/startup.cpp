#include "scan/startup.h"

#include <filesystem>

#include "engine/virus_database.h"
#include "scan/settings_file.h"

namespace zurn {
namespace {

std::string JoinHost(const std::string& directory, const char* name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

}  // namespace

StartupStatus InitialiseOptions(ScanSession& session, const std::string& programPath,
                                const std::string& databasePath) {
  ScanOptions& options = session.options;
  StartupValues& startup = session.startup;
  session.engine = RealDocumentEngine();

  session.report.Close();
  options.scanMode = 0;
  options.useOwnMask = 0;
  options.reportEnabled = 0;
  options.fullReport = 0;
  startup.overwriteMacroText = 1;

  const int drive = session.dos.CurrentDrive();
  startup.targetPath = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  startup.lastOpenedReportPath.clear();
  session.runState.pathBuffer = startup.targetPath;
  startup.targetPath += kTargetSuffix;

  std::error_code ec;
  std::string directory = ProgramDirectory(programPath);
  const auto absolute = std::filesystem::absolute(directory, ec);
  if (!ec) directory = absolute.lexically_normal().string();
  if (directory.size() > 1 && directory.ends_with('/')) directory.pop_back();
  const std::string reportHost = JoinHost(directory, kReportFileName);
  // The report path is shown and stored in its DOS form.
  options.reportPath = session.dos.ToDosPath(reportHost).value_or(reportHost);
  startup.settingsPath = JoinHost(directory, kSettingsFileName);

  options.ownMask = "*.*";
  options.soundEffects = 1;
  session.stats = {};
  session.runState.startDrive = drive;
  startup.largeFonts = 0;

  const std::string database = databasePath.empty() ? DefaultDatabasePath(directory) : databasePath;
  // An empty table would call every file clean.
  if (LoadVirusDatabase(database, session.virusTable) == -1 || !DatabaseProblem(database).empty()) {
    session.virusTable.records.clear();
    session.virusTable.Prepare();
    startup.databaseFailed = 1;
    return StartupStatus::DatabaseFailed;
  }
  LoadSettings(options, startup);
  return StartupStatus::Ready;
}

}  // namespace zurn
