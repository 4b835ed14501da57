#include "scan/user_file_paths.h"

#include <gtest/gtest.h>

namespace zurn::test {
namespace {

TEST(UserFilePathsTest, BesideAWritableProgramElseInTheUsersFolders) {
  const std::string bin = "/usr/bin";
  struct Case {
    const char* what;
    bool writable;
    UserEnvironment environment;
    std::string settings;  // expected paths
    std::string report;
  } cases[] = {
      {"writable: beside the program, whatever the environment", true, {"/home/a", "/cfg", "/st"},
       "/usr/bin/ZURNW.INI", "/usr/bin/ZURNW.LOG"},
      {"XDG folders set", false, {"/home/a", "/cfg", "/st/"}, "/cfg/zurn/ZURNW.INI", "/st/zurn/ZURNW.LOG"},
      {"XDG folders unset", false, {"/home/a", "", ""}, "/home/a/.config/zurn/ZURNW.INI",
       "/home/a/.local/state/zurn/ZURNW.LOG"},
      {"relative XDG folders are ignored", false, {"/home/a", "cfg", "./st"}, "/home/a/.config/zurn/ZURNW.INI",
       "/home/a/.local/state/zurn/ZURNW.LOG"},
      {"one set, one unset", false, {"/home/a", "", "/st"}, "/home/a/.config/zurn/ZURNW.INI",
       "/st/zurn/ZURNW.LOG"},
      {"no home: XDG folders still used", false, {"", "/cfg", "/st"}, "/cfg/zurn/ZURNW.INI",
       "/st/zurn/ZURNW.LOG"},
      {"no usable folder: beside the program", false, {"home/a", "cfg", ""}, "/usr/bin/ZURNW.INI",
       "/usr/bin/ZURNW.LOG"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const UserFilePaths paths = ChooseUserFilePaths(bin, k.writable, k.environment);
    EXPECT_EQ(paths.settingsPath, k.settings);
    EXPECT_EQ(paths.reportPath, k.report);
    EXPECT_EQ(paths.reportBesideProgram, "/usr/bin/ZURNW.LOG");
    // A base is given exactly for a file that lies in one of our folders.
    EXPECT_EQ(paths.settingsBase.empty(), k.settings.starts_with(bin));
    EXPECT_EQ(paths.reportBase.empty(), k.report.starts_with(bin));
    if (!paths.settingsBase.empty()) {
      EXPECT_EQ(paths.settingsBase + "/zurn/ZURNW.INI", paths.settingsPath);
    }
  }
}

}  // namespace
}  // namespace zurn::test
