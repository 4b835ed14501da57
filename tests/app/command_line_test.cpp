// The command line of wzurn: what each form asks for, and the program's
// answers to --help, --version and bad arguments without any display.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/program_run.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

namespace fs = std::filesystem;
using Action = WzurnCommandLine::Action;

// Each case puts the program name first and checks target and message even when they are expected
// to be empty, so a form that must carry no target or message is held to that.
TEST(WzurnCommandLine, EachFormAndItsErrors) {
  test::TempDir dir;
  fs::create_directories(dir / "docs");
  const std::string docs = dir / "docs";
  const std::string file = dir / "a.doc";
  { std::ofstream(file) << "x"; }
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string target;
    std::string message;
  } cases[] = {
      {{"wzurn"}, Action::Run, "", ""},
      {{"wzurn", docs}, Action::Run, docs, ""},
      {{"wzurn", "--", docs}, Action::Run, docs, ""},
      {{"wzurn", "-platform", "offscreen", docs}, Action::Run, docs, ""},
      {{"wzurn", "--help"}, Action::Help, "", ""},
      {{"wzurn", docs, "-h"}, Action::Help, "", ""},
      {{"wzurn", "--version"}, Action::Version, "", ""},
      {{"wzurn", "/Q_", file, "Test.Word6.A"}, Action::Quiet, "", ""},
      {{"wzurn", "--frobnicate"}, Action::Error, "", "unknown option --frobnicate"},
      {{"wzurn", "-platform"}, Action::Error, "", "option -platform needs a value"},
      {{"wzurn", docs, docs}, Action::Error, "", "only one folder can be scanned at a time"},
      {{"wzurn", file}, Action::Error, "", file + ": not a folder"},
      {{"wzurn", docs + "/missing"}, Action::Error, "", docs + "/missing: not a folder"},
      {{"wzurn", ""}, Action::Error, "", ": not a folder"},
      // Too short for quiet mode: "/Q_" is then a folder name like any other.
      {{"wzurn", "/Q_", file}, Action::Error, "", "only one folder can be scanned at a time"},
  };
  for (const Case& c : cases) {
    // The trace prints the arguments, so a failing case can be told from the others.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const WzurnCommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.target, c.target);
    EXPECT_EQ(line.message, c.message);
  }
}

// Takes the display away from the programs this test starts.
class NoDisplay {
 public:
  // Each variable's value, or its absence as nullopt, is saved before it is removed.
  NoDisplay() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  // Only variables that had a value are set again; those that were absent stay unset.
  ~NoDisplay() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1);
    }
  }

 private:
  // These are the variables through which the started program could find a display or a platform
  // plugin.
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(WzurnProgram, AnswersWithoutADisplayAndRefusesBadArguments) {
  const std::string wzurn = test::BinDir() + "/wzurn";
  // The test is skipped rather than failed when the program binary is absent.
  if (!fs::exists(wzurn)) GTEST_SKIP() << "the desktop program is not built";
  // Lives for the rest of the test, so every run below starts without a display.
  NoDisplay noDisplay;
  const test::ProgramRun help = test::RunProgram(wzurn, {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_TRUE(help.out.starts_with("Usage: wzurn [FOLDER]\n")) << help.out;
  EXPECT_EQ(help.err, "");
  const test::ProgramRun version = test::RunProgram(wzurn, {"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_TRUE(version.out.starts_with("wzurn ")) << version.out;

  test::TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--frobnicate"}, {dir / "missing"}, {dir.path(), dir.path()}}) {
    SCOPED_TRACE(args.front());
    const test::ProgramRun bad = test::RunProgram(wzurn, args);
    // A bad argument must give status 2, a message on standard error that starts with the program
    // name and points to --help, and nothing on standard output.
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.starts_with("wzurn: ")) << bad.err;
    EXPECT_NE(bad.err.find("--help"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");
  }
}

}  // namespace
}  // namespace zurn
