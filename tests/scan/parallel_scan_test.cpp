// Scan runs that check files on several workers show, report, count and cure
// exactly what a one-by-one run does over the same tree, and a stop leaves
// the files after the last one shown untouched.

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/signatures/virus_database.h"
#include "tests/scan/scan_fixture.h"
#include "tests/support/sample_documents.h"
#include "tests/support/tree_contents.h"

namespace zurn::test {
namespace {

namespace fs = std::filesystem;

// Everything a run leaves behind that a user can see.
struct RunRecord {
  std::vector<std::string> lines;
  std::vector<std::string> messages;
  std::vector<std::string> outcomes;  // the observers' calls, in order
  uint32_t scanned = 0, infected = 0, removed = 0;
  std::string report;  // without its date and time
  std::map<std::string, std::string> files;
};

std::string WithoutDateLines(const std::string& report) {
  std::string kept;
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    end = end == std::string::npos ? report.size() : end + 1;
    const std::string line = report.substr(start, end - start);
    if (!line.starts_with("Date and time of checking:")) kept += line;
    start = end;
  }
  return kept;
}

// Runs a scan of C:\TREE with the report on D:, twice over the session (as
// the desktop program may), and records what it left.
RunRecord ScanAndRecord(ScanFixture& f) {
  RunRecord r;
  f.session->options.reportEnabled = 1;
  f.session->options.reportPath = "D:\\ZURNW.LOG";
  f.session->onFileChecked = [&r](const FileOutcome& o) {
    r.outcomes.push_back(o.path + "|" + o.hostPath + "|" + std::to_string(o.listed) + std::to_string(o.virusFound) +
                         "|" + o.virusName + "|" + std::to_string(static_cast<int>(o.result)) + "|" +
                         std::to_string(o.removalStatus) + std::to_string(o.writeProtected) + "|" + o.cureError);
  };
  f.session->onNotChecked = [&r](const NotCheckedEntry& e) { r.outcomes.push_back(e.path + "|not checked|" + e.reason); };
  f.Scan("C:\\TREE");
  r.lines = f.window.lines;
  r.messages = f.window.messages;
  r.scanned = f.session->stats.filesScanned;
  r.infected = f.session->stats.filesInfected;
  r.removed = f.session->stats.filesRemoved;
  ResetAfterScan(*f.session, f.window);
  f.session->report.Close();
  std::ifstream in(f.d / "ZURNW.LOG", std::ios::binary);
  r.report = WithoutDateLines(std::string(std::istreambuf_iterator<char>(in), {}));
  r.files = TreeContents(f.c / "TREE");
  return r;
}

void ExpectSameRun(const RunRecord& one, const RunRecord& many, const fs::path& hostOne, const fs::path& hostMany) {
  EXPECT_EQ(many.lines, one.lines);
  EXPECT_EQ(many.messages, one.messages);
  EXPECT_EQ(many.scanned, one.scanned);
  EXPECT_EQ(many.infected, one.infected);
  EXPECT_EQ(many.removed, one.removed);
  EXPECT_EQ(many.report, one.report);
  EXPECT_EQ(many.files, one.files);
  // Host paths differ only by the temporary folder.
  ASSERT_EQ(many.outcomes.size(), one.outcomes.size());
  for (size_t i = 0; i < one.outcomes.size(); ++i) {
    std::string expected = one.outcomes[i];
    const size_t at = expected.find(hostOne.string());
    if (at != std::string::npos) expected.replace(at, hostOne.string().size(), hostMany.string());
    EXPECT_EQ(many.outcomes[i], expected);
  }
}

// A tree of marker documents of every outcome in nested folders, an empty
// folder, a folder with nothing to check, slow checks among fast ones, a
// read-only infected file, one infected file under two names, and entries the
// walk does not check (a link, a folder whose name begins with '.').
void WriteMarkerTree(ScanFixture& f) {
  const char* kinds[] = {"DOC clean",      "DOC VIRUS",       "not a document", "DOC PASSWORD",
                         "DOC VIRUS VIRUS", "DOC CRYPT VIRUS", "DOC STUCK",      "DOC SLOW VIRUS",
                         "DOC SLOW clean"};
  const char* folders[] = {"TREE", "TREE/A", "TREE/A/B", "TREE/A/B/C", "TREE/D", "TREE/E"};
  int n = 0;
  for (const char* folder : folders) {
    for (int i = 0; i < 14; ++i, ++n) {
      const char* ext = i % 3 == 0 ? ".xls" : i % 5 == 0 ? ".txt" : ".doc";
      f.Write(std::string(folder) + "/f" + std::to_string(n) + ext, kinds[(n * 5 + i) % 9]);
    }
  }
  fs::create_directories(fs::path(f.c.path()) / "TREE/EMPTY");
  f.Write("TREE/ONLYTEXT/a.txt", "DOC VIRUS");
  f.Write("TREE/A/ro.doc", "DOC VIRUS");
  ASSERT_EQ(chmod((f.c / "TREE/A/ro.doc").c_str(), 0444), 0);
  f.Write("TREE/D/twin1.doc", "DOC SLOW VIRUS");
  fs::create_hard_link(f.c / "TREE/D/twin1.doc", f.c / "TREE/D/twin2.doc");
  fs::create_symlink("twin1.doc", f.c / "TREE/D/twin3.doc");
  f.Write("TREE/D/.dot/f.doc", "DOC VIRUS");
}

TEST(ParallelScan, EightJobsShowReportCountAndCureWhatOneJobDoes) {
  for (const uint8_t mode : {uint8_t{0}, uint8_t{2}}) {
    for (const uint8_t full : {uint8_t{0}, uint8_t{1}}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " full report " + std::to_string(full));
      ScanFixture one;
      ScanFixture many;
      for (ScanFixture* f : {&one, &many}) {
        WriteMarkerTree(*f);
        f->session->options.scanMode = mode;
        f->session->options.fullReport = full;
      }
      many.session->jobs = 8;
      const RunRecord a = ScanAndRecord(one);
      const RunRecord b = ScanAndRecord(many);
      ASSERT_GT(a.infected, 20u);
      EXPECT_EQ(mode == 2, a.removed > 0);
      ExpectSameRun(a, b, one.c.path(), many.c.path());
    }
  }
}

TEST(ParallelScan, RealEngineOverBuiltDocumentsMatchesOneJob) {
  VirusTable table;
  ASSERT_EQ(LoadVirusDatabase(BinDir() + "/PXDRV1.OXD", table), 0);
  std::string error;
  const auto samples = BuildShippedSampleDocuments(error);
  ASSERT_FALSE(samples.empty()) << error;
  for (const uint8_t mode : {uint8_t{0}, uint8_t{2}}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ScanFixture one;
    ScanFixture many;
    for (ScanFixture* f : {&one, &many}) {
      f->session->engine = RealDocumentEngine();
      f->session->virusTable = table;
      f->session->options.scanMode = mode;
      f->session->options.fullReport = 1;
      for (int copy = 0; copy < 6; ++copy) {
        ASSERT_TRUE(WriteSampleDocuments(samples, f->c / ("TREE/C" + std::to_string(copy)), error)) << error;
      }
      // Damaged: a header without FAT sectors, and a document cut short.
      std::string broken(samples[2].bytes.begin(), samples[2].bytes.end());
      if (broken.size() > 48) broken.replace(44, 4, std::string(4, '\0'));
      f->Write("TREE/broken.doc", broken);
      f->Write("TREE/short.doc", std::string(samples[2].bytes.begin(), samples[2].bytes.begin() + 700));
    }
    many.session->jobs = 8;
    const RunRecord a = ScanAndRecord(one);
    const RunRecord b = ScanAndRecord(many);
    ASSERT_GT(a.infected, 0u);
    ExpectSameRun(a, b, one.c.path(), many.c.path());
  }
}

size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST(ParallelScan, ManySmallFoldersMatchOneJobAndHoldFewFolderDescriptors) {
  ScanFixture one;
  ScanFixture many;
  for (ScanFixture* f : {&one, &many}) {
    for (int i = 0; i < 300; ++i) {
      f->Write("TREE/F" + std::to_string(i) + "/a.doc", i % 7 == 0 ? "DOC SLOW VIRUS" : "DOC clean");
    }
    f->session->options.scanMode = 2;
  }
  const RunRecord a = ScanAndRecord(one);

  many.session->jobs = 8;
  const size_t before = OpenDescriptors();
  size_t most = before;
  many.session->onFileChecked = [&](const FileOutcome&) { most = std::max(most, OpenDescriptors()); };
  many.Scan("C:\\TREE");
  EXPECT_EQ(many.session->stats.filesScanned, a.scanned);
  EXPECT_EQ(many.session->stats.filesInfected, a.infected);
  EXPECT_EQ(many.session->stats.filesRemoved, a.removed);
  EXPECT_EQ(many.window.lines, a.lines);
  EXPECT_EQ(TreeContents(many.c / "TREE"), a.files);
  // A queued file holds its folder open until it is shown: a few hundred
  // folders must not all be held at once.
  EXPECT_LT(most, before + 160) << "folder descriptors held: about " << most - before;
}

TEST(ParallelScan, StopShowsAPrefixOfTheWalkAndCuresNothingAfterIt) {
  ScanFixture full;
  ScanFixture stopped;
  for (ScanFixture* f : {&full, &stopped}) {
    WriteMarkerTree(*f);
    // Enough files that the walk, at most 528 entries ahead of what is shown
    // with two jobs, must show some before the stop comes.
    for (int i = 0; i < 600; ++i) f->Write("TREE/F/g" + std::to_string(i) + ".doc", i % 4 == 0 ? "DOC VIRUS" : "DOC clean");
    f->session->options.scanMode = 2;
    f->session->options.fullReport = 1;
    f->session->jobs = 2;
  }
  const RunRecord all = ScanAndRecord(full);
  stopped.window.stopRequestsAt = 620;
  const auto before = TreeContents(stopped.c / "TREE");
  stopped.session->options.reportEnabled = 1;
  stopped.session->options.reportPath = "D:\\ZURNW.LOG";
  stopped.Scan("C:\\TREE");

  EXPECT_TRUE(stopped.window.finishedInterrupted);
  const auto shown = stopped.window.ListedNames();
  std::vector<std::string> allShown;
  for (const std::string& line : all.lines) {
    const size_t tab = line.find('\t');
    if (line.starts_with(" ") && !line.starts_with("  ") && tab != std::string::npos) {
      std::string name = line.substr(1, tab - 1);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      allShown.push_back(name);
    }
  }
  ASSERT_LT(shown.size(), allShown.size());
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), allShown.begin())) << "not the walk's first files";
  // Password-protected files are listed and counted as not checked.
  const auto passwordProtected = std::count_if(stopped.window.lines.begin(), stopped.window.lines.end(),
                                               [](const std::string& l) { return l.ends_with("File was not checked."); });
  EXPECT_EQ(stopped.session->stats.filesScanned + passwordProtected, shown.size());
  EXPECT_THAT(stopped.window.lines, ::testing::Contains("     Scanning interrupted by user!"));

  // Every file changed was shown: nothing the run did not list was cured.
  const auto after = TreeContents(stopped.c / "TREE");
  std::vector<std::string> changed;
  for (const auto& [path, bytes] : after) {
    if (before.at(path) != bytes) changed.push_back(path);
  }
  EXPECT_FALSE(changed.empty());
  for (const std::string& path : changed) {
    std::string name = fs::path(path).filename().string();
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_THAT(shown, ::testing::Contains(name)) << path << " was changed but never shown";
  }
}

}  // namespace
}  // namespace zurn::test
