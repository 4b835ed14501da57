#include "daygate/interpreter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/test_paths.h"

namespace zurn {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Interpreter, ComspecWinsOverTheDefaultShell) {
  EXPECT_EQ(ChooseInterpreter(std::nullopt), "/bin/sh");
  EXPECT_EQ(ChooseInterpreter(std::string("/bin/bash")), "/bin/bash");
}

TEST(Interpreter, RunsTheCommandTextWithInheritedEnvironmentAndWaits) {
  test::TempDir dir;
  ::setenv("DAYGATE_TEST_VALUE", "inherited", 1);
  // The child writes its file only after a pause: it must be there on return.
  const std::string out = dir / "out.txt";
  EXPECT_TRUE(RunInterpreter("/bin/sh",
                             "sleep 0.2; echo \"$DAYGATE_TEST_VALUE $0\" > '" + out + "'; exit 3"));
  EXPECT_EQ(Slurp(out), "inherited /bin/sh\n");
}

TEST(Interpreter, ReportsAnInterpreterThatCannotStart) {
  test::TempDir dir;
  EXPECT_FALSE(RunInterpreter(dir / "no-such-shell", "true"));
  EXPECT_FALSE(RunInterpreter(dir.path(), "true"));  // a folder is no program
}

}  // namespace
}  // namespace zurn
