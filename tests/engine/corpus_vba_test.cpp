// Real documents with VBA projects: a signature taken from any module's stored
// source or decompressed source text is found by the VBA project search, and
// its removal leaves a file of the same length that a second check finds
// clean and an independent reader still opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"
#include "engine/vba/vba_project_reader.h"
#include "tests/support/cure_loop.h"
#include "tests/support/olefile_listing.h"
#include "tests/support/opened_document.h"
#include "tests/support/require_corpus.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_records.h"
#include "tests/support/vba_module_samples.h"

namespace zurn {
namespace {

namespace fs = std::filesystem;

// A fresh copy of the document with a one-record database built from one signature. ctx is
// declared last so that file, table and flags are built before the context that refers to them.
struct Copy {
  Copy(const std::vector<uint8_t>& bytes, const test::SignatureBytes& sig) : file(bytes) {
    table.records = {test::MakeRecord(sig, "Corpus.Sample")};
    table.Prepare();
  }
  MemoryFile file;
  VirusTable table;
  FileFlags flags;
  ScanContext ctx{file, table, flags};
};

TEST(CorpusVba, EveryModuleSignatureIsFoundAndRemoved) {
  ZURN_REQUIRE_CORPUS();
  const fs::path corpus = test::CorpusDir();
  int documents = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // Files yielding no module samples, such as non-compound files or documents without VBA, are
    // skipped.
    const auto modules = test::SampleVbaModules(bytes, 2);
    if (modules.empty()) continue;
    ++documents;
    SCOPED_TRACE(fs::relative(entry.path(), corpus).string());
    std::vector<test::SignatureBytes> cured;
    for (const auto& m : modules) {
      // Each module gives two sets of signatures: ones taken from its stored bytes and ones taken
      // from its decompressed source.
      for (const auto* kind : {&m.stored, &m.source}) {
        for (const auto& sig : *kind) {
          // A new copy for every signature, so a find never depends on an earlier check.
          Copy c(bytes, sig);
          CheckDocumentWithProjects(c.ctx);
          EXPECT_EQ(c.ctx.result, CheckResult::Infected);
        }
        // Keeps at most two signatures to cure. The first non-empty set always counts; after that,
        // only source signatures do. Example: if the first module has both sets, its first stored
        // and first source signatures are kept. If its stored set is empty, the first source
        // signatures of the first two modules that have one are kept.
        if (!kind->empty() && cured.size() < 2 && (cured.empty() || kind == &m.source)) cured.push_back(kind->front());
      }
    }
    for (const auto& sig : cured) {
      Copy c(bytes, sig);
      // The loop reports the removals it made, the last removal status, the final check result and
      // whether it stopped at its pass limit.
      const test::CureRun run = test::RunCureLoop(c.ctx, 64, true);
      // Removal overwrites in place; the file never grows or shrinks.
      ASSERT_EQ(c.file.bytes().size(), bytes.size());
      EXPECT_FALSE(run.hitPassLimit);
      // Only these two statuses count as cured; any other status is reported as a failure.
      if (run.removalStatus == kMacroRemoved || run.removalStatus == kMacrosDisabled) {
        EXPECT_NE(run.finalResult, CheckResult::Infected) << "listed as removed, yet still infected";
        // olefile is given the cured bytes directly; when python3 lacks it, the readability check
        // is left out.
        const auto listing = test::ListWithOlefile(c.file.bytes());
        if (listing.status != test::kOlefileMissing) {
          EXPECT_EQ(listing.status, 0) << "olefile refused it";
        }
      } else {
        ADD_FAILURE() << "not cured: status " << int{run.removalStatus};
      }
    }
  }
  // A lower bound, so an empty or wrongly located corpus cannot pass by finding nothing.
  EXPECT_GT(documents, 10) << "the corpus holds real VBA projects";
}

// The project search's work budget is for hostile directories: reading and
// decompressing every module of a real document uses a small part of it.
TEST(CorpusVba, RealProjectsStayFarBelowTheWorkBudget) {
  ZURN_REQUIRE_CORPUS();
  const fs::path corpus = test::CorpusDir();
  int documents = 0;
  double most = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    test::OpenedDocument doc(std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}});
    // Files the engine cannot open as compound documents are skipped.
    if (!doc.Open()) continue;
    VbaProjectReader reader(doc.ctx);
    // Calling Source forces each module to be decompressed, which spends the most work; returning
    // true continues to the next module.
    const size_t modules = reader.ForEachModule([](VbaModuleView& m) {
      m.Source();
      return true;
    });
    if (modules == 0) continue;
    ++documents;
    SCOPED_TRACE(fs::relative(entry.path(), corpus).string());
    // A real project must be read fully without running out of budget.
    EXPECT_FALSE(reader.Exhausted());
    // Share of the budget spent. Example: 2000 units spent of 10000 gives 0.2, under the 0.25
    // limit.
    const double share = static_cast<double>(reader.WorkSpent()) / static_cast<double>(reader.WorkBudget());
    EXPECT_LT(share, 0.25);
    most = std::max(most, share);
  }
  EXPECT_GT(documents, 10) << "the corpus holds real VBA projects";
  // Printed so that how far real files sit from the limit shows in the test output.
  std::cout << "largest share of the budget used: " << most << '\n';
}

}  // namespace
}  // namespace zurn
