// zurn-db run as a black box: exit status, output, and the files it leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

#include "engine/signatures/virus_database.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

namespace fs = std::filesystem;

// status is the exit code, or -1 when the process did not exit normally, e.g. killed by a signal.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Single-quotes for the POSIX shell; an embedded quote becomes '\'' (close, escaped quote,
// reopen), e.g. it's → 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class ZurnDb : public ::testing::Test {
 protected:
  // Runs the tool through the shell with stdout and stderr redirected to files in scratch_, so
  // tests see exactly what was printed; args are spliced in raw and must be quoted by the caller.
  RunResult Run(const std::string& args) {
    const std::string out = scratch_ / "stdout", err = scratch_ / "stderr";
    std::string cmd = Quote(test::BinDir() + "/zurn-db") + " " + args + " >" + Quote(out) +
                      " 2>" + Quote(err);
    int raw = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadText(out);
    r.err = ReadText(err);
    return r;
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ / name;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool reads it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> names;
    // Lists dir_ only, sorted, so a test can check that no stray or partial file remains; the
    // captured output in scratch_ never shows up here.
    for (auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir_;
  test::TempDir scratch_;  // captured output, apart from the files under test
};

// Signature lists with names of 1 to 20 characters, spaces and '!' included.
std::string RandomList(size_t records, uint32_t seed) {
  // sizeof minus 1 below leaves out the terminating NUL when picking a character.
  static constexpr char kNameChars[] = "ABCxyz019 !.-_#~";
  std::mt19937 rng(seed);
  std::string text;
  char hex[3];
  for (size_t i = 0; i < records; ++i) {
    for (int b = 0; b < 24; ++b) {
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(rng() & 0xFF));
      text += hex;
    }
    text += ' ';
    // Name lengths cycle through 1 to 20 by record index.
    size_t len = 1 + i % 20;
    std::string name;
    for (size_t k = 0; k < len; ++k) name += kNameChars[rng() % (sizeof kNameChars - 1)];
    // Fixed ends keep trimming from changing the name, so "list" must echo the input text exactly;
    // for a one-character name the second assignment wins.
    name.front() = 'N';  // a name never starts or ends with a blank
    name.back() = (i % 3 == 0) ? '!' : 'Z';
    text += name + "\n";
  }
  return text;
}

TEST_F(ZurnDb, BuildThenListGivesBackTheLargestList) {
  // 1456 records is the largest list that is accepted; the help text states it, and 1457 is
  // refused below.
  const std::string list = RandomList(1456, 7);
  const std::string input = Write("sigs.txt", "# test list\n\n" + list);
  const std::string db = dir_ / "PXDRV1.OXD";

  RunResult build = Run("build " + Quote(input) + " -o " + Quote(db));
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.out, "");

  VirusTable table;
  ASSERT_EQ(LoadVirusDatabase(db, table), 0);
  EXPECT_EQ(table.count(), 1456);

  RunResult listed = Run("list " + Quote(db));
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The header comment and blank line are not listed back; the records must come back byte for
  // byte.
  EXPECT_EQ(listed.out, list);
  // Only the input and the database remain, so the build leaves no temporary file.
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"PXDRV1.OXD", "sigs.txt"}));
}

TEST_F(ZurnDb, ListNormalisesCaseAndBlanks) {
  const std::string input =
      Write("sigs.txt", "  00112233445566778899AABBCCDDEEFF0123456789abcdef \t Upper Case  \r\n");
  const std::string db = dir_ / "db";
  ASSERT_EQ(Run("build " + Quote(input) + " -o " + Quote(db)).status, 0);
  RunResult listed = Run("list " + Quote(db));
  EXPECT_EQ(listed.out, "00112233445566778899aabbccddeeff0123456789abcdef Upper Case\n");
}

TEST_F(ZurnDb, BadInputNamesFileAndLineAndLeavesNoFile) {
  const std::string good = "000102030405060708090a0b0c0d0e0f1011121314151617 Good\n";
  struct Case {
    const char* what;
    std::string text;
    std::string where;  // expected "FILE:LINE" suffix
  } cases[] = {
      {"bad hex", good + "# c\n0001020304050607080g0a0b0c0d0e0f1011121314151617 Bad\n", ":3:"},
      {"empty name", good + good + "000102030405060708090a0b0c0d0e0f1011121314151617   \n", ":3:"},
      {"long name", "000102030405060708090a0b0c0d0e0f1011121314151617 123456789012345678901\n", ":1:"},
      {"1457 records", "# many\n" + RandomList(1457, 3), ":1458:"},
  };
  for (const Case& c : cases) {
    const std::string input = Write("bad.txt", c.text);
    const std::string db = dir_ / "out.oxd";
    RunResult r = Run("build " + Quote(input) + " -o " + Quote(db));
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_NE(r.err.find(input + c.where), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    // The failed build must leave no output file, not even a partial one.
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"bad.txt"}) << c.what;
  }
}

TEST_F(ZurnDb, FailedBuildKeepsAnExistingDatabase) {
  // The existing file need not be a database; a failed build must leave its contents untouched.
  const std::string db = Write("keep.oxd", "old contents");
  const std::string input = Write("bad.txt", "zz\n");
  EXPECT_EQ(Run("build " + Quote(input) + " -o " + Quote(db)).status, 2);
  EXPECT_EQ(ReadText(db), "old contents");
}

TEST_F(ZurnDb, UnreadableOrUnwritableFilesFail) {
  const std::string missing = dir_ / "missing.txt";
  RunResult r = Run("build " + Quote(missing) + " -o " + Quote(dir_ / "out.oxd"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;

  const std::string input = Write("ok.txt", "000102030405060708090a0b0c0d0e0f1011121314151617 A\n");
  // The parent folder does not exist, so the output cannot be created.
  const std::string target = dir_ / "no-such-folder/out.oxd";
  r = Run("build " + Quote(input) + " -o " + Quote(target));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(target), std::string::npos) << r.err;
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"ok.txt"});

  // A missing file, a text list and a directory must all fail to load, with the path named and
  // nothing on stdout.
  for (const std::string& notDb : {missing, input, dir_.path()}) {
    r = Run("list " + Quote(notDb));
    EXPECT_EQ(r.status, 2) << notDb;
    EXPECT_EQ(r.out, "") << notDb;
    EXPECT_NE(r.err.find(notDb), std::string::npos) << r.err;
  }
}

TEST_F(ZurnDb, BuildWarnsAboutRepeatedSignaturesAndNamesWithTheirLines) {
  const std::string a = "000102030405060708090a0b0c0d0e0f1011121314151617";
  const std::string b = "ff0102030405060708090a0b0c0d0e0f1011121314151617";
  const std::string input = Write("dup.txt", a + " First\n# comment\n" + a + " Second\n" + b + " First\n");
  const std::string db = dir_ / "dup.oxd";
  RunResult r = Run("build " + Quote(input) + " -o " + Quote(db));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "zurn-db: " + input + ":3: warning: duplicate signature of line 1 (First): \"Second\" can never be "
                   "reported\nzurn-db: " + input + ":4: warning: duplicate name \"First\" of line 1\n");
  // Duplicates are still written, in input order.
  EXPECT_EQ(Run("list " + Quote(db)).out, a + " First\n" + a + " Second\n" + b + " First\n");
}

TEST_F(ZurnDb, EmptyListIsRefusedAndLoadFailuresSayWhy) {
  const std::string empty = Write("empty.txt", "# nothing yet\n\n");
  RunResult r = Run("build " + Quote(empty) + " -o " + Quote(dir_ / "empty.oxd"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("holds no signatures"), std::string::npos) << r.err;
  // A refused empty list leaves no database behind.
  EXPECT_FALSE(fs::exists(dir_ / "empty.oxd"));

  // The text is long enough to be read as a header, so loading fails at the section check rather
  // than for size.
  const std::string text = Write("text.oxd", "a text, not a database, but long enough for one header of it.");
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {{dir_ / "missing.oxd", "No such file or directory"},
               {text, "bad section at offset 0: not a section header"},
               {dir_.path(), "not a regular file"}};
  for (const Case& c : cases) {
    r = Run("list " + Quote(c.path));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zurn-db: " + c.path + ": cannot load the virus database: " + c.reason + "\n");
  }
}

TEST_F(ZurnDb, HelpExplainsTheListAndVersionNamesTheBuild) {
  RunResult help = Run("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* text : {"48 hexadecimal digits", "1 to 20 printable", "'#'", "At most 1456", "Exit status"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  RunResult version = Run("--version");
  EXPECT_EQ(version.status, 0);
  // ZURN_VERSION is joined by literal concatenation, so it must expand to a string literal.
  EXPECT_EQ(version.out, "zurn-db " ZURN_VERSION "\n");
}

TEST_F(ZurnDb, UsageErrorsExitWithTwo) {
  // No command, an unknown command, build without input, build without -o and list without a path
  // must all exit 2 with a message.
  for (const char* args : {"", "frobnicate", "build", "build x.txt", "list"}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_FALSE(r.err.empty()) << args;
  }
}

}  // namespace
}  // namespace zurn
