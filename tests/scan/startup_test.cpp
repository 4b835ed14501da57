#include "scan/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/database_writer.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_records.h"

namespace zurn::test {
namespace {

TEST(StartupTest, DefaultsPathsNextToTheProgramAndDatabase) {
  TempDir dir;
  const std::vector<VirusRecord> records = {MakeRecord(SeededSignature(1), "Test.One")};
  const auto image = BuildDatabaseImage(records);
  std::ofstream(dir / "PXDRV1.OXD", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                            static_cast<std::streamsize>(image.size()));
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

}  // namespace
}  // namespace zurn::test
