// zurn as a user runs it: exit statuses, the list lines, --json, --mask,
// --report and the refusals, over copies of the sample documents.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/virus_database.h"
#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/ovba_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/sample_documents.h"
#include "tests/support/test_paths.h"

namespace zurn::test {
namespace {

namespace fs = std::filesystem;

std::string Zurn() { return BinDir() + "/zurn"; }

std::vector<SampleDocument> Samples() {
  VirusTable table;
  EXPECT_EQ(LoadVirusDatabase(BinDir() + "/PXDRV1.OXD", table), 0);
  std::string error;
  auto documents = BuildSampleDocuments(table, error);
  EXPECT_FALSE(documents.empty()) << error;
  return documents;
}

// The sample tree (or the part `keep` selects) written below `dir`.
template <typename Keep>
void WriteSamples(const TempDir& dir, Keep keep) {
  std::vector<SampleDocument> chosen;
  for (auto& d : Samples()) {
    if (keep(d)) chosen.push_back(std::move(d));
  }
  std::string error;
  ASSERT_TRUE(WriteSampleDocuments(chosen, dir.path(), error)) << error;
}
void WriteSamples(const TempDir& dir) {
  WriteSamples(dir, [](const SampleDocument&) { return true; });
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, uintmax_t> FileSizes(const std::string& root) {
  std::map<std::string, uintmax_t> sizes;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) sizes[fs::relative(e.path(), root).string()] = e.file_size();
  }
  return sizes;
}

TEST(ZurnProgram, CleanTreeExitsZero) {
  TempDir dir;
  WriteSamples(dir, [](const SampleDocument& d) { return d.virus.empty(); });
  const ProgramRun run = RunProgram(Zurn(), {dir.path()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"     Scanning. Please wait...",
                                                      "     No viruses found in checked files.",
                                                      "Files scanned: 2", "Infected     : 0",
                                                      "Virus removed: 0"}));
}

TEST(ZurnProgram, ScanListsEveryFileInWalkOrderWithTheListsTabs) {
  TempDir dir;
  WriteSamples(dir);
  const auto before = FileSizes(dir.path());
  const ProgramRun run = RunProgram(Zurn(), {"--full-report", dir.path()});
  EXPECT_EQ(run.status, 1) << run.err;
  // Names shorter than the list's column get 13 spaces before the tab.
  const std::vector<std::string> expected = {
      "     Scanning. Please wait...",
      " CLEAN_LETTER.DOC\t - Not infected.",
      " NOTES.DOC\t - Not Word file or Excel file.",
      " ACCOUNTS.XLS\t - virus found !",
      "\t\"Test.XL97.Mod\"      - NOT REMOVED !",
      " BUDGET95.XLS\t - virus found !",
      "\t\"Test.XL5.Mod\"      - NOT REMOVED !",
      " NAMES95.XLS\t - virus found !",
      "\t\"Test.Book.Nm\"      - NON-REMOVABLE.",
      " MACRO6.DOC\t - virus found !",
      "\t\"Test.Word6.A\"      - NOT REMOVED !",
      " MACRO97.DOC\t - virus found !",
      "\t\"Test.W97.Macro\"      - NOT REMOVED !",
      " KEEP.DOC             \t - virus found !",
      "\t\"TestNR.X!Keep\"      - NON-REMOVABLE.",
      "Viruses found and NOT completely removed!",
      "Files scanned: 8",
      "Infected     : 6",
      "Virus removed: 0",
  };
  EXPECT_EQ(Lines(run.out), expected);
  EXPECT_EQ(FileSizes(dir.path()), before);
  EXPECT_EQ(ReadFile(dir / "word/macro6.doc").size(), before.at("word/macro6.doc"));
}

TEST(ZurnProgram, RemoveModeCuresInPlaceAndASecondScanIsClean) {
  TempDir dir;
  WriteSamples(dir, [](const SampleDocument& d) { return d.removable; });
  const auto before = FileSizes(dir.path());
  const std::string original = ReadFile(dir / "accounts.xls");

  const ProgramRun cure = RunProgram(Zurn(), {"--mode", "remove", dir.path()});
  EXPECT_EQ(cure.status, 1) << cure.err;
  const auto lines = Lines(cure.out);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "\t\"Test.XL97.Mod\"      - Removed."), 1) << cure.out;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with("- Removed."); }),
            4) << cure.out;
  EXPECT_EQ(lines.back(), "Virus removed: 4");
  EXPECT_NE(ReadFile(dir / "accounts.xls"), original);
  EXPECT_EQ(FileSizes(dir.path()), before);

  const ProgramRun again = RunProgram(Zurn(), {dir.path()});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(Lines(again.out).back(), "Virus removed: 0");
}

TEST(ZurnProgram, ErrorsExitTwo) {
  TempDir dir;
  WriteSamples(dir);
  const std::string badDatabase = dir / "BAD.OXD";
  std::ofstream(badDatabase) << "not a database";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* errorText;  // in standard error
  } cases[] = {
      {"missing target", {dir / "absent"}, "no such file or directory"},
      {"one of two targets missing", {dir.path(), dir / "absent"}, "no such file or directory"},
      {"unknown mode", {"--mode", "wipe", dir.path()}, "wipe"},
      {"unknown option", {"--frobnicate", dir.path()}, "frobnicate"},
      {"no target", {}, "PATH"},
      {"invalid mask", {"--mask", "*.DOC *.XLS", dir.path()}, "The filename mask is invalid."},
      {"missing database", {"--database", dir / "none.oxd", dir.path()}, "ZURN can not load virus tables!"},
      {"unloadable database", {"--database", badDatabase, dir.path()}, "ZURN can not load virus tables!"},
      {"ask without a terminal", {"--mode", "ask", dir.path()}, "needs a terminal"},
  };
  const auto before = FileSizes(dir.path());
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(Zurn(), c.args);
    EXPECT_EQ(run.status, 2) << c.what << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(c.errorText), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(run.out.find("Files scanned"), std::string::npos) << c.what << ": nothing is scanned";
  }
  EXPECT_EQ(FileSizes(dir.path()), before);
}

TEST(ZurnProgram, JsonLinesParseAndCarryTheOutcome) {
  TempDir dir;
  WriteSamples(dir);
  const ProgramRun run = RunProgram(Zurn(), {"--json", "--full-report", "--mode", "remove", dir.path()});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string jsonPath = dir / "out.json";
  std::ofstream(jsonPath) << run.out;
  // An independent parser reads every line and prints its fields.
  const std::string script =
      "import json,os,sys\n"
      "for line in open(sys.argv[1]):\n"
      "  o=json.loads(line)\n"
      "  if 'summary' in o:\n"
      "    s=o['summary']; print('summary',s['scanned'],s['infected'],s['removed'],s['interrupted'])\n"
      "  else:\n"
      "    print(os.path.relpath(o['path'],sys.argv[2]),o['result'],o['virus'],o['removal'])\n";
  const ProgramRun parsed = RunProgram("/usr/bin/python3", {"-c", script, jsonPath, dir.path()});
  ASSERT_EQ(parsed.status, 0) << parsed.err << run.out;
  EXPECT_EQ(Lines(parsed.out), (std::vector<std::string>{
                                   "clean_letter.doc Clean None None",
                                   "notes.doc NotCompound None None",
                                   "accounts.xls Infected Test.XL97.Mod Removed",
                                   "excel/budget95.xls Infected Test.XL5.Mod Removed",
                                   "excel/names95.xls Infected Test.Book.Nm NonRemovable",
                                   "word/macro6.doc Infected Test.Word6.A Removed",
                                   "word/macro97.doc Infected Test.W97.Macro Removed",
                                   "word/archive/keep.doc Infected TestNR.X!Keep NonRemovable",
                                   "summary 8 6 4 False",
                               }));
}

TEST(ZurnProgram, OwnMaskAndNamedFilesChooseWhatIsChecked) {
  TempDir dir;
  WriteSamples(dir);
  fs::copy_file(dir / "word/macro6.doc", dir / "macro6.bin");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* scanned;
  } cases[] = {
      {{"--mask", "*.XLS", dir.path()}, 1, "Files scanned: 3"},
      {{"--mask", "CLEAN*.*", dir.path()}, 0, "Files scanned: 1"},
      {{"--mask", "*.BIN", dir.path()}, 1, "Files scanned: 1"},  // the default masks skip it
      {{dir.path()}, 1, "Files scanned: 8"},
      {{dir / "macro6.bin", dir / "notes.doc"}, 1, "Files scanned: 2"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(Zurn(), c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_NE(run.out.find(c.scanned), std::string::npos) << c.args[0] << "\n" << run.out;
  }
}

TEST(ZurnProgram, NamedFileThatCannotBeOpenedIsAnErrorNotAClean) {
  TempDir dir;
  WriteSamples(dir);
  // Held with an exclusive lock by another process, as by a program editing it.
  const std::string locked = dir / "clean_letter.doc";
  const int fd = open(locked.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  struct Case {
    std::vector<std::string> args;
    int status;  // a virus found outranks the error
  } cases[] = {
      {{locked}, 2},
      {{locked, dir / "notes.doc"}, 2},
      {{locked, dir / "word/macro6.doc"}, 1},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(Zurn(), c.args);
    EXPECT_EQ(run.status, c.status) << c.args.size() << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(locked + ": can not be opened"), std::string::npos) << run.err;
  }
  close(fd);
}

TEST(ZurnProgram, ReportFileHoldsTheRun) {
  TempDir dir;
  WriteSamples(dir, [](const SampleDocument& d) { return d.path.starts_with("excel/"); });
  const std::string report = dir / "scan.log";
  std::ofstream(report) << "old contents\n";
  const ProgramRun run = RunProgram(Zurn(), {"--report", report, dir.path()});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string text = ReadFile(report);
  EXPECT_EQ(text.find("old contents"), std::string::npos);
  EXPECT_NE(text.find("Path of checking: "), std::string::npos) << text;
  EXPECT_NE(text.find("BUDGET95.XLS - VIRUS \"Test.XL5.Mod\" FOUND !"), std::string::npos) << text;
  EXPECT_NE(text.find("NAMES95.XLS - VIRUS \"Test.Book.Nm\" FOUND !"), std::string::npos) << text;
  EXPECT_NE(text.find("VIRUSES FOUND !"), std::string::npos) << text;
  EXPECT_NE(text.find("Infected     : 2"), std::string::npos) << text;
}

}  // namespace
}  // namespace zurn::test

namespace zurn::test {
namespace {

// A workbook whose VBA project has the published layout, a module's source
// carrying the shipped test signature of an Excel 97 module virus.
std::vector<uint8_t> PublishedLayoutWorkbook() {
  VirusTable table;
  EXPECT_EQ(LoadVirusDatabase(BinDir() + "/PXDRV1.OXD", table), 0);
  std::vector<uint8_t> source = Text("Attribute VB_Name = \"Module1\"\r\nSub Auto_Open()\r\n");
  for (const auto& r : table.records) {
    if (r.Name() == "Test.XL97.Mod") source.insert(source.end(), r.signature.begin(), r.signature.end());
  }
  const auto end = Text("\r\nEnd Sub\r\n");
  source.insert(source.end(), end.begin(), end.end());
  CompoundBuilder b;
  b.AddStream("Workbook", BiffStream().Bof().ObProj().Eof().bytes());
  AddPublishedProject(b, "_VBA_PROJECT_CUR", {{"Module1", source}});
  return b.Build();
}

TEST(ZurnProgram, VbaProjectSearchIsOnUnlessTurnedOff) {
  TempDir dir;
  const auto bytes = PublishedLayoutWorkbook();
  const std::string path = dir / "book2003.xls";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));

  const ProgramRun classic = RunProgram(Zurn(), {"--json", "--no-vba-search", dir.path()});
  EXPECT_EQ(classic.status, 0) << classic.out << classic.err;

  const ProgramRun scan = RunProgram(Zurn(), {"--json", dir.path()});
  EXPECT_EQ(scan.status, 1) << scan.err;
  ASSERT_FALSE(Lines(scan.out).empty());
  EXPECT_NE(Lines(scan.out)[0].find(R"("virus": "Test.XL97.Mod", "removal": "NotRemoved", "found_in": "vba-source")"),
            std::string::npos)
      << scan.out;

  const ProgramRun cure = RunProgram(Zurn(), {"--json", "--mode", "remove", dir.path()});
  EXPECT_EQ(cure.status, 1) << cure.err;
  EXPECT_NE(cure.out.find(R"("removal": "Removed", "found_in": "vba-source")"), std::string::npos) << cure.out;
  EXPECT_EQ(fs::file_size(path), bytes.size());
  EXPECT_EQ(RunProgram(Zurn(), {dir.path()}).status, 0) << "a second scan finds it clean";
}

}  // namespace
}  // namespace zurn::test
