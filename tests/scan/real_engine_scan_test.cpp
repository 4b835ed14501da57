// Scan runs with the real engine over a tree of built documents of every
// kind: what each file ends as, the counters, unchanged file lengths, and a
// second run that finds the cured files clean.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/signatures/virus_database.h"
#include "scan/scan_run.h"
#include "tests/scan/scan_fixture.h"
#include "tests/support/container_kinds.h"
#include "tests/support/ooxml_builder.h"
#include "tests/support/sample_documents.h"
#include "tests/support/zip_builder.h"

namespace zurn::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a session on the real engine with the virus table loaded from the binaries
// folder, sample documents built from that table and written under C:\docs, and full reports on,
// so every infected file gets a second list line with its status. The constructor uses EXPECT
// checks, so a failed load does not stop the test that follows.
struct RealEngineScan : ::testing::Test, ScanFixture {
  RealEngineScan() {
    session->engine = RealDocumentEngine();
    EXPECT_EQ(LoadVirusDatabase(BinDir() + "/PXDRV1.OXD", session->virusTable), 0);
    std::string error;
    // The samples are built from the loaded table, so their virus names match its records.
    samples = BuildSampleDocuments(session->virusTable, error);
    EXPECT_FALSE(samples.empty()) << error;
    EXPECT_TRUE(WriteSampleDocuments(samples, c / "docs", error)) << error;
    session->options.fullReport = 1;
  }
  // Maps each sample's relative path to its length on disk; comparing two such maps shows whether
  // any cure changed a file's length. fs::file_size throws if a sample is missing.
  std::map<std::string, uintmax_t> Sizes() const {
    std::map<std::string, uintmax_t> sizes;
    for (const SampleDocument& doc : samples) sizes[doc.path] = fs::file_size(c / ("docs/" + doc.path));
    return sizes;
  }
  // The line that follows the first list line of `name` ("" when none does).
  std::string SecondLineOf(const std::string& name) const {
    // The bound i + 1 < size keeps the following line in range. The match is by prefix on " " +
    // name, and the first match wins.
    for (size_t i = 0; i + 1 < window.lines.size(); ++i) {
      if (window.lines[i].starts_with(" " + name)) return window.lines[i + 1];
    }
    return "";
  }
  std::vector<SampleDocument> samples;
};

// List lines show names in upper case, so "word/macro6.doc" becomes "MACRO6.DOC". The cast to
// unsigned char keeps toupper defined for bytes above 0x7F.
std::string UpperName(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return name;
}

TEST_F(RealEngineScan, RemoveModeCuresEveryRemovableDocumentInPlace) {
  const auto before = Sizes();
  session->options.scanMode = 2;
  Scan("C:\\DOCS");
  for (const SampleDocument& doc : samples) {
    if (doc.virus.empty()) continue;
    // The status line is a tab, the quoted virus name, six spaces, then "- Removed." or "-
    // NON-REMOVABLE.".
    const std::string expected = "\t\"" + doc.virus + "\"      " + (doc.removable ? "- Removed." : "- NON-REMOVABLE.");
    EXPECT_EQ(SecondLineOf(UpperName(doc.path)), expected) << doc.path;
  }
  // Of the 8 samples checked, 6 are infected and 4 of those are cured, leaving 2 that cannot be
  // removed; that shortfall is what triggers the message.
  EXPECT_EQ(session->stats.filesScanned, 8u);
  EXPECT_EQ(session->stats.filesInfected, 6u);
  EXPECT_EQ(session->stats.filesRemoved, 4u);
  EXPECT_EQ(window.messages, std::vector<std::string>{"Viruses found and NOT completely removed!"});
  // Cures rewrite bytes in place, so every length stays the same.
  EXPECT_EQ(Sizes(), before);
  // The second run's counts (2 infected, 0 removed) only hold because the counters are reset here.
  ResetAfterScan(*session, window);

  // The second run finds only the two viruses that are never removed.
  Scan("C:\\DOCS");
  EXPECT_EQ(session->stats.filesInfected, 2u);
  EXPECT_EQ(session->stats.filesRemoved, 0u);
  for (const SampleDocument& doc : samples) {
    if (!doc.removable) continue;
    const auto listed = std::find_if(window.lines.begin(), window.lines.end(), [&](const std::string& l) {
      return l.starts_with(" " + UpperName(doc.path));
    });
    ASSERT_NE(listed, window.lines.end()) << doc.path;
    EXPECT_TRUE(listed->ends_with("\t - Not infected.")) << *listed;
  }
  EXPECT_EQ(Sizes(), before);
}

TEST_F(RealEngineScan, ReadOnlyInfectedDocumentIsWriteProtected) {
  // Mode 0444 makes the file read-only, so remove mode reports it as write-protected and leaves
  // its bytes and length as they were, while the writable sample beside it is still cured.
  const std::string path = c / "docs/word/macro6.doc";
  const auto size = fs::file_size(path);
  const std::string original = Read("docs/word/macro6.doc");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  session->options.scanMode = 2;
  Scan("C:\\DOCS\\WORD");
  EXPECT_EQ(SecondLineOf("MACRO6.DOC"), "\t\"Test.Word6.A\"      - WRITE-PROTECTED.");
  EXPECT_EQ(SecondLineOf("MACRO97.DOC"), "\t\"Test.W97.Macro\"      - Removed.");
  EXPECT_EQ(session->stats.filesInfected, 3u);
  EXPECT_EQ(session->stats.filesRemoved, 1u);
  EXPECT_EQ(Read("docs/word/macro6.doc"), original);
  EXPECT_EQ(fs::file_size(path), size);
}

}  // namespace
}  // namespace zurn::test

namespace zurn::test {
namespace {

// The desktop program keeps its masks: its default ones pass a package by;
// a mask of its own that matches it checks the package and says where.
TEST_F(RealEngineScan, DesktopMasksChooseAndAMatchingMaskChecksPackages) {
  // The record's signature is planted in a module source, so that the real engine detects the
  // macro inside the package.
  std::vector<uint8_t> signature;
  for (const auto& r : session->virusTable.records) {
    if (r.Name() == "Test.XL97.Mod") signature.assign(r.signature.begin(), r.signature.end());
  }
  ASSERT_FALSE(signature.empty());
  const auto docm =
      BuildZip(WordPackageParts({{"word/vbaProject.bin", BuildVbaProjectPart({{"Module1", ModuleSource(signature)}})}}));
  fs::create_directories(c / "pkg");
  std::ofstream(c / "pkg/minutes.docm", std::ios::binary)
      .write(reinterpret_cast<const char*>(docm.data()), static_cast<std::streamsize>(docm.size()));

  // With the default masks the .docm file is not checked at all, so 0 files are scanned.
  Scan("C:\\PKG");
  EXPECT_EQ(session->stats.filesScanned, 0u);
  ResetAfterScan(*session, window);

  // "*.*" matches every name, so the package is checked. The scan mode is not set to remove here,
  // so the status reads "NOT REMOVED !", and a later line names the part inside the package that
  // holds the macro.
  session->options.useOwnMask = 1;
  session->options.ownMask = "*.*";
  Scan("C:\\PKG");
  EXPECT_EQ(session->stats.filesInfected, 1u);
  EXPECT_EQ(SecondLineOf("MINUTES.DOCM"), "\t\"Test.XL97.Mod\"      - NOT REMOVED !");
  EXPECT_NE(std::find(window.lines.begin(), window.lines.end(), "\t  in word/vbaProject.bin"), window.lines.end());
}

// With a mask of its own that matches them, the desktop program checks every
// kind of container that holds macro code and says where inside each file.
TEST_F(RealEngineScan, AMatchingMaskChecksEveryContainerKindAndSaysWhere) {
  // The same signature is planted in every container sample, so each one must come out infected.
  std::array<uint8_t, kSignatureLength> signature{};
  for (const auto& r : session->virusTable.records) {
    if (r.Name() == "Test.XL97.Mod") signature = r.signature;
  }
  const auto kinds = ContainerKindSamples(
      BuildVbaProjectPart({{"Module1", ModuleSource({signature.begin(), signature.end()})}}), signature);
  fs::create_directories(c / "kinds");
  for (const auto& k : kinds) {
    std::ofstream(c / ("kinds/" + k.fileName), std::ios::binary)
        .write(reinterpret_cast<const char*>(k.bytes.data()), static_cast<std::streamsize>(k.bytes.size()));
  }
  session->options.useOwnMask = 1;
  session->options.ownMask = "*.*";
  Scan("C:\\KINDS");
  EXPECT_EQ(session->stats.filesScanned, kinds.size());
  EXPECT_EQ(session->stats.filesInfected, kinds.size());
  for (const auto& k : kinds) {
    const auto named = std::find_if(window.lines.begin(), window.lines.end(),
                                    [&](const std::string& line) { return line.starts_with(" " + UpperName(k.fileName)); });
    ASSERT_NE(named, window.lines.end()) << k.kind;
    // The search starts at that file's own line, so the "in" line found comes after it rather than
    // from an earlier file.
    const auto where = std::find_if(named, window.lines.end(),
                                    [](const std::string& line) { return line.starts_with("\t  in "); });
    ASSERT_NE(where, window.lines.end()) << k.kind;
    EXPECT_EQ(*where, "\t  in " + k.inner) << k.kind;
  }
}

}  // namespace
}  // namespace zurn::test
