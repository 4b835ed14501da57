// Every real document of the corpus through the whole check with the shipped
// database: no crash, no false alarm, the result its class implies, and the
// file's bytes untouched.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"
#include "engine/signatures/virus_database.h"
#include "tests/support/require_corpus.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

namespace fs = std::filesystem;

struct CorpusFile {
  std::string cls;    // the folder: word6, excel97, non-ole, ...
  std::string notes;  // the manifest's notes column
};

// file (relative to the corpus) -> class and notes, from MANIFEST.tsv.
std::map<std::string, CorpusFile> ReadManifest(const fs::path& corpus) {
  std::map<std::string, CorpusFile> out;
  std::ifstream in(corpus / "MANIFEST.tsv");
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
    if (cols.size() >= 8) out[cols[0]] = {cols[4], cols[7]};
  }
  return out;
}

TEST(CorpusCheck, EveryRealDocumentGetsTheResultItsClassImplies) {
  ZURN_REQUIRE_CORPUS();
  const fs::path corpus = test::CorpusDir();
  VirusTable table;
  ASSERT_EQ(LoadVirusDatabase(test::BinDir() + "/PXDRV1.OXD", table), 0);
  ASSERT_GT(table.count(), 0);
  const auto manifest = ReadManifest(corpus);
  ASSERT_FALSE(manifest.empty());

  int checked = 0;
  for (const auto& e : fs::recursive_directory_iterator(corpus)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), corpus).generic_string();
    if (rel.find('/') == std::string::npos) continue;  // the manifest, readme, classifier
    auto it = manifest.find(rel);
    ASSERT_NE(it, manifest.end()) << rel << " is not in the manifest";
    const CorpusFile& info = it->second;

    const std::vector<uint8_t> original = test::ReadBytes(e.path());
    MemoryFile file(original);
    FileFlags flags;
    ScanContext ctx(file, table, flags);
    CheckDocument(ctx);
    const CheckResult r = ctx.result;
    ++checked;
    SCOPED_TRACE(rel + " result " + std::to_string(static_cast<int>(r)));

    EXPECT_EQ(file.bytes(), original) << "a check never writes";
    EXPECT_NE(r, CheckResult::Infected);
    EXPECT_NE(r, CheckResult::Damaged);
    EXPECT_NE(r, CheckResult::NotChecked);
    EXPECT_TRUE(ctx.fatSectorList.empty());

    const bool word6Fib = info.notes.find("wIdent=0xA5DC") != std::string::npos;
    if (info.cls == "non-ole") {
      EXPECT_EQ(r, CheckResult::NotCompound);
    } else if (info.cls == "word6") {
      EXPECT_EQ(r, CheckResult::NoMacros);
    } else if (info.cls == "encrypted" && word6Fib) {
      EXPECT_EQ(r, CheckResult::PasswordProtected);
    } else if (info.cls == "excel5" || info.cls == "excel97" || info.cls == "other-ole2") {
      // No "WordDocument": NoMacros, unless an Excel 5.0/95 project without
      // module streams (dual-format files) sent the file to the whole-file pass.
      const bool excel5ProjectWithoutModules =
          info.notes.find("_VBA_PROJECT (Excel 5 layout") != std::string::npos;
      EXPECT_EQ(r, excel5ProjectWithoutModules ? CheckResult::Clean : CheckResult::NoMacros);
    } else if (info.cls == "word97") {
      EXPECT_TRUE(r == CheckResult::NoMacros || r == CheckResult::Clean);
    }
    // corrupt and the other encrypted files: anything but a false alarm.

    // With the VBA project search: still no alarm and no write; a file whose
    // project was searched may say Clean where the classic checks said NoMacros.
    MemoryFile again(original);
    FileFlags againFlags;
    ScanContext withProjects(again, table, againFlags);
    CheckDocumentWithProjects(withProjects);
    EXPECT_EQ(again.bytes(), original) << "a check never writes";
    EXPECT_TRUE(withProjects.result == r || (r == CheckResult::NoMacros && withProjects.result == CheckResult::Clean))
        << "with the VBA project search: " << static_cast<int>(withProjects.result);
  }
  EXPECT_EQ(checked, static_cast<int>(manifest.size()));
}

}  // namespace
}  // namespace zurn
