// Every program answers --version with its name and the build's version, and
// the helper programs answer --help without doing their work.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/program_run.h"
#include "tests/support/test_paths.h"

namespace zurn::test {
namespace {

namespace fs = std::filesystem;

// Each program must print exactly its name, a blank and the build version on standard output,
// write nothing to standard error and exit with 0.
TEST(HelpAndVersion, EachProgramNamesItselfAndTheBuildVersion) {
  for (const std::string program : {"zurn", "zurn-db", "daygate", "wzurn"}) {
    const std::string path = BinDir() + "/" + program;
    if (program == "wzurn" && !fs::exists(path)) continue;  // a build without the desktop program
    const ProgramRun run = RunProgram(path, {"--version"});
    EXPECT_EQ(run.status, 0) << program << run.err;
    // " " ZURN_VERSION "\n" joins into one literal at compile time before it is appended to the
    // program name.
    EXPECT_EQ(run.out, program + " " ZURN_VERSION "\n");
    EXPECT_EQ(run.err, "") << program;
  }
}

// Only the presence of each phrase in the help text is checked, not its layout or order.
TEST(HelpAndVersion, ZurnHelpDocumentsExitStatusesMasksAndColumns) {
  const ProgramRun help = RunProgram(BinDir() + "/zurn", {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  for (const char* text : {"--files-from FILE", "--log FILE", "--quiet", "--mask '*.docm'", "first bytes show a document",
                           "four columns separated by a tab", "Exit status: 0 no virus found, 1 a virus found, 2",
                           "130 the scan was interrupted", "--max-depth UINT", "--max-unpacked SIZE",
                           "non_removable and nothing is written"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
}

// --help and an unknown option must be treated as options and never as the DIR argument, so no
// entry with that name appears in the working folder; an unknown option exits with 2. A real
// folder argument then gets the sample tree.
TEST(HelpAndVersion, SamplesToolTakesNoOptionForAFolder) {
  TempDir dir;
  const std::string samples = BinDir() + "/zurn-samples";
  if (!fs::exists(samples)) GTEST_SKIP() << "built with the tests only";
  const ProgramRun help = RunProgram(samples, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: zurn-samples DIR [DATABASE]\n")) << help.out;
  // The path is relative to the working directory, where a wrongly created folder would appear.
  EXPECT_FALSE(fs::exists("--help"));
  const ProgramRun unknown = RunProgram(samples, {"--frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown option --frobnicate"), std::string::npos) << unknown.err;
  EXPECT_FALSE(fs::exists("--frobnicate"));
  const ProgramRun written = RunProgram(samples, {dir / "tree"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(fs::exists(dir / "tree/word/macro6.doc"));
}

}  // namespace
}  // namespace zurn::test
