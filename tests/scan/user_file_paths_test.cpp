/*
 * Table-driven checks of ChooseUserFilePaths and IsSystemProgramFolder. ChooseUserFilePaths places
 * the settings and report files from the program's folder, whether that folder is writable, and
 * the user's home and XDG folders. A writable folder that is not a system folder keeps both files
 * beside the program. Otherwise absolute XDG folders are used (a trailing slash is not doubled),
 * falling back to home's .config and .local/state, and relative XDG values count as unset. With no
 * usable folder, a non-system folder keeps both files beside the program, while a system folder
 * keeps no settings and leaves the report beside the program.
 */
#include "scan/user_file_paths.h"

#include <gtest/gtest.h>

namespace zurn::test {
namespace {

TEST(UserFilePathsTest, BesideAWritableProgramElseInTheUsersFolders) {
  const std::string build = "/home/a/zurn/build/bin";
  struct Case {
    const char* what;
    std::string program;  // the program's folder
    bool writable;
    UserEnvironment environment;
    std::string settings;  // expected paths
    std::string report;
  } cases[] = {
      {"writable: beside the program, whatever the environment", build, true, {"/home/a", "/cfg", "/st"},
       build + "/ZURNW.INI", build + "/ZURNW.LOG"},
      {"a system folder root may write: the user's folders", "/usr/bin", true, {"/root", "", ""},
       "/root/.config/zurn/ZURNW.INI", "/root/.local/state/zurn/ZURNW.LOG"},
      {"XDG folders set", "/usr/bin", false, {"/home/a", "/cfg", "/st/"}, "/cfg/zurn/ZURNW.INI",
       "/st/zurn/ZURNW.LOG"},
      {"XDG folders unset", "/usr/bin", false, {"/home/a", "", ""}, "/home/a/.config/zurn/ZURNW.INI",
       "/home/a/.local/state/zurn/ZURNW.LOG"},
      {"relative XDG folders are ignored", "/usr/bin", false, {"/home/a", "cfg", "./st"},
       "/home/a/.config/zurn/ZURNW.INI", "/home/a/.local/state/zurn/ZURNW.LOG"},
      {"one set, one unset", "/usr/bin", false, {"/home/a", "", "/st"}, "/home/a/.config/zurn/ZURNW.INI",
       "/st/zurn/ZURNW.LOG"},
      {"no home: XDG folders still used", "/usr/bin", false, {"", "/cfg", "/st"}, "/cfg/zurn/ZURNW.INI",
       "/st/zurn/ZURNW.LOG"},
      {"no usable folder, read-only build: beside the program", build, false, {"home/a", "cfg", ""},
       build + "/ZURNW.INI", build + "/ZURNW.LOG"},
      {"no usable folder, system folder: settings not kept", "/usr/local/bin", true, {"", "", ""}, "",
       "/usr/local/bin/ZURNW.LOG"},
  };
  // SCOPED_TRACE names the failing case.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const UserFilePaths paths = ChooseUserFilePaths(k.program, k.writable, k.environment);
    EXPECT_EQ(paths.settingsPath, k.settings);
    EXPECT_EQ(paths.reportPath, k.report);
    // The beside-program report path is filled in for every case, even when the report goes
    // elsewhere.
    EXPECT_EQ(paths.reportBesideProgram, k.program + "/ZURNW.LOG");
    // A base is given exactly for a file that lies in one of our folders.
    EXPECT_EQ(paths.settingsBase.empty(), k.settings.empty() || k.settings.starts_with(k.program));
    // reportBase is set exactly when the report lies outside the program's folder.
    EXPECT_EQ(paths.reportBase.empty(), k.report.starts_with(k.program));
    if (!paths.settingsBase.empty()) {
      // The base is the folder that zurn/ZURNW.INI is appended to, such as /cfg or
      // /home/a/.config.
      EXPECT_EQ(paths.settingsBase + "/zurn/ZURNW.INI", paths.settingsPath);
    }
  }
}

// Matching is by whole leading components. /usrx/bin, /binaries and a usr/bin nested under a home
// folder are not system folders, and neither is the root itself.
TEST(UserFilePathsTest, SystemFoldersAreWholePathComponents) {
  for (const char* folder : {"/usr", "/usr/bin", "/usr/local/bin", "/bin", "/sbin", "/opt/zurn/bin"}) {
    EXPECT_TRUE(IsSystemProgramFolder(folder)) << folder;
  }
  for (const char* folder : {"/", "/usrx/bin", "/home/a/usr/bin", "/binaries", "/optional", "/tmp/opt"}) {
    EXPECT_FALSE(IsSystemProgramFolder(folder)) << folder;
  }
}

}  // namespace
}  // namespace zurn::test
