#include "scan/startup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/signatures/database_writer.h"
#include "scan/settings_file.h"
#include "scan/upper_case.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_records.h"

namespace zurn::test {
namespace {

void WriteDatabase(const std::string& path) {
  const std::vector<VirusRecord> records = {MakeRecord(SeededSignature(1), "Test.One")};
  const auto image = BuildDatabaseImage(records);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              static_cast<std::streamsize>(image.size()));
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(StartupTest, DefaultsPathsNextToTheProgramAndDatabase) {
  TempDir dir;
  WriteDatabase(dir / "PXDRV1.OXD");
  ScanSession session(DosServices({{'C', "/"}}, 'C'));
  ASSERT_EQ(InitialiseOptions(session, dir / "wzurn"), StartupStatus::Ready);
  EXPECT_EQ(session.virusTable.count(), 1);
  EXPECT_EQ(session.startup.settingsPath, dir / "ZURNW.INI");
  EXPECT_EQ(session.options.reportPath, session.dos.ToDosPath(dir / "ZURNW.LOG"));
  EXPECT_EQ(session.runState.pathBuffer, "C:\\");
  EXPECT_EQ(session.startup.targetPath, "C:\\\\_-~-Y_Q~.-~_");
  EXPECT_EQ(session.options.ownMask, "*.*");
  EXPECT_TRUE(session.engine.IsBound());
}

TEST(StartupTest, MissingDatabaseFailsBeforeTheSettingsAreRead) {
  TempDir dir;
  std::ofstream(dir / "ZURNW.INI", std::ios::binary) << std::string("\x19\x85\x02", 3);
  ScanSession session(DosServices({{'C', "/"}}, 'C'));
  EXPECT_EQ(InitialiseOptions(session, dir / "wzurn"), StartupStatus::DatabaseFailed);
  EXPECT_EQ(session.startup.databaseFailed, 1);
  EXPECT_EQ(session.options.scanMode, 0);
}

// A program whose folder the user can not write keeps its settings in the
// user's configuration folder, read back at the next start, and offers a
// report in the user's state folder; both folders are made only when used.
TEST(StartupTest, InstalledProgramKeepsItsFilesInTheUsersFolders) {
  TempDir dir;
  std::filesystem::create_directories(dir / "usr/bin");
  WriteDatabase(dir / "usr/bin/PXDRV1.OXD");
  const UserEnvironment environment{dir / "home", "", "state"};  // a relative XDG_STATE_HOME is ignored
  const std::string program = dir / "usr/bin/wzurn";
  const std::string config = dir / "home/.config/zurn";
  const std::string state = dir / "home/.local/state/zurn";

  ScanSession session(DosServices({{'C', "/"}}, 'C'));
  ASSERT_EQ(InitialiseOptions(session, program, "", false, environment), StartupStatus::Ready);
  EXPECT_EQ(session.startup.settingsPath, config + "/ZURNW.INI");
  EXPECT_EQ(session.options.reportPath, session.dos.ToDosPath(state + "/ZURNW.LOG"));
  EXPECT_FALSE(std::filesystem::exists(dir / "home")) << "nothing is made at start";

  session.options.scanMode = 2;
  session.options.useOwnMask = 1;
  session.options.ownMask = "*.DOC";
  ASSERT_TRUE(SaveSettings(session.options, session.startup));
  EXPECT_EQ(ModeOf(config), 0700u);
  EXPECT_FALSE(std::filesystem::exists(dir / "usr/bin/ZURNW.INI"));

  ScanSession next(DosServices({{'C', "/"}}, 'C'));
  ASSERT_EQ(InitialiseOptions(next, program, "", false, environment), StartupStatus::Ready);
  EXPECT_EQ(next.options.scanMode, 2);
  EXPECT_EQ(next.options.ownMask, "*.DOC");

  // Only the default report, however it is written, makes its folder.
  MakeDefaultReportFolder("C:\\ELSEWHERE\\ZURNW.LOG", next.startup);
  EXPECT_FALSE(std::filesystem::exists(state));
  MakeDefaultReportFolder(ToUpperAscii(next.startup.defaultReportPath), next.startup);
  EXPECT_EQ(ModeOf(state), 0700u);

  // A report path the options can not hold stays beside the program.
  const UserEnvironment deep{"/" + std::string(90, 'h'), "", ""};
  ASSERT_EQ(InitialiseOptions(next, program, "", false, deep), StartupStatus::Ready);
  EXPECT_EQ(next.options.reportPath, next.dos.ToDosPath(dir / "usr/bin/ZURNW.LOG"));
  EXPECT_TRUE(next.startup.reportBase.empty());
}

// Root may write in /usr/bin; the program installed there still keeps its
// settings in root's own folder and offers its report in root's state folder.
TEST(StartupTest, ProgramInASystemFolderThatRootMayWriteUsesTheUsersFolders) {
  TempDir dir;
  WriteDatabase(dir / "PXDRV1.OXD");
  const UserEnvironment root{dir / "root", "", ""};
  ScanSession session(DosServices({{'C', "/"}}, 'C'));
  ASSERT_EQ(InitialiseOptions(session, "/usr/bin/wzurn", dir / "PXDRV1.OXD", true, root), StartupStatus::Ready);
  EXPECT_EQ(session.startup.settingsPath, dir / "root/.config/zurn/ZURNW.INI");
  EXPECT_EQ(session.options.reportPath, session.dos.ToDosPath(dir / "root/.local/state/zurn/ZURNW.LOG"));
  session.options.ownMask = "*.XLS";
  ASSERT_TRUE(SaveSettings(session.options, session.startup));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "root/.config/zurn/ZURNW.INI"));

  // With no folder of the user's known, the settings are not kept at all.
  ScanSession homeless(DosServices({{'C', "/"}}, 'C'));
  ASSERT_EQ(InitialiseOptions(homeless, "/usr/bin/wzurn", dir / "PXDRV1.OXD", true, UserEnvironment{}),
            StartupStatus::Ready);
  EXPECT_EQ(homeless.startup.settingsPath, "");
  EXPECT_FALSE(SaveSettings(homeless.options, homeless.startup));
}

// The settings folder of ours must be safe before anything is written in it.
TEST(StartupTest, SettingsAreNotSavedThroughALinkedFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "config");
  std::filesystem::create_directories(dir / "elsewhere");
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "config/zurn");
  StartupValues startup;
  startup.settingsBase = dir / "config";
  startup.settingsPath = dir / "config/zurn/ZURNW.INI";
  EXPECT_FALSE(SaveSettings(ScanOptions{}, startup));
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere/ZURNW.INI"));
}

}  // namespace
}  // namespace zurn::test
