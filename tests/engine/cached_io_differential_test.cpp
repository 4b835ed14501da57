// The read cache and the block-reading whole-file pass against the plain
// reader: every real document of the corpus, every built sample document and
// every fuzz seed is checked, cured and searched whole both ways, and the
// verdicts, the names, the removal results and the bytes after the cure must
// be the same. Each runs with the cache's real sizes and with sizes so small
// that the page, eviction and direct-read paths are taken on small files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/cached_file.h"
#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"
#include "engine/search/signature_search.h"
#include "engine/signatures/virus_database.h"
#include "engine/search/whole_file_scan.h"
#include "fuzz/fuzz_virus_table.h"
#include "fuzz/seed_documents.h"
#include "tests/support/cure_loop.h"
#include "tests/support/require_corpus.h"
#include "tests/support/sample_documents.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

namespace fs = std::filesystem;

struct Document {
  std::string name;
  std::vector<uint8_t> bytes;
  const VirusTable* table;
};

// How one document is read: the plain reader (the whole-file pass one chunk
// per read, as it used to), or through the cache with the given sizes and the
// whole-file pass in blocks of `chunksPerRead`.
struct Reader {
  std::optional<CacheLimits> cache;
  size_t chunksPerRead;
};

struct Outcome {
  CheckResult check = CheckResult::NotChecked;
  std::string name;
  int8_t status = 0;
  uint8_t word97 = 0;
  uint8_t vbaOrWorkbook = 0;
  int16_t macroIndex = 0;
  std::vector<RemovalResult> removals;
  CheckResult afterCure = CheckResult::NotChecked;
  int8_t statusAfterCure = 0;
  std::vector<uint8_t> curedBytes;
  CheckResult rawSearch = CheckResult::NotChecked;
  std::string rawName;
  std::vector<uint8_t> rawCuredBytes;
};

// Runs `step` on a fresh copy of the document read the way `reader` says;
// returns the bytes the copy holds afterwards.
template <typename Step>
std::vector<uint8_t> OnCopy(const Document& doc, const Reader& reader, FileFlags& flags, Step step) {
  MemoryFile plain(doc.bytes);
  CachedFile cached(&plain, reader.cache.value_or(CacheLimits{}));
  FileIO& io = reader.cache ? static_cast<FileIO&>(cached) : plain;
  ScanContext ctx(io, *doc.table, flags);
  step(ctx);
  return plain.bytes();
}

Outcome OutcomeOf(const Document& doc, const Reader& reader) {
  Outcome out;
  FileFlags flags;
  OnCopy(doc, reader, flags, [&](ScanContext& ctx) {
    CheckDocument(ctx);
    out.check = ctx.result;
    out.name = ctx.VirusName();
    out.word97 = ctx.isWord97;
    out.vbaOrWorkbook = ctx.hasVbaOrWorkbook;
    out.macroIndex = ctx.infectedMacroIndex;
  });
  out.status = flags.removalStatus;

  FileFlags cureFlags;
  out.curedBytes = OnCopy(doc, reader, cureFlags, [&](ScanContext& ctx) {
    const test::CureRun run = test::RunCureLoop(ctx);
    out.removals = run.removals;
    out.afterCure = run.finalResult;
    out.statusAfterCure = run.removalStatus;
  });

  const auto search = [](ScanContext& c, int16_t length) { return SearchSignatures(c, length); };
  FileFlags rawFlags;
  OnCopy(doc, reader, rawFlags, [&](ScanContext& ctx) {
    out.rawSearch = ScanWholeFileWith(ctx, false, search, reader.chunksPerRead);
    out.rawName = ctx.VirusName();
  });
  FileFlags rawCureFlags;
  out.rawCuredBytes = OnCopy(doc, reader, rawCureFlags, [&](ScanContext& ctx) {
    ScanWholeFileWith(ctx, true, search, reader.chunksPerRead);
  });
  return out;
}

void ExpectSame(const Outcome& a, const Outcome& b) {
  EXPECT_EQ(a.check, b.check);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.word97, b.word97);
  EXPECT_EQ(a.vbaOrWorkbook, b.vbaOrWorkbook);
  EXPECT_EQ(a.macroIndex, b.macroIndex);
  EXPECT_EQ(a.removals, b.removals);
  EXPECT_EQ(a.afterCure, b.afterCure);
  EXPECT_EQ(a.statusAfterCure, b.statusAfterCure);
  EXPECT_TRUE(a.curedBytes == b.curedBytes) << "the cure wrote different bytes";
  EXPECT_EQ(a.rawSearch, b.rawSearch);
  EXPECT_EQ(a.rawName, b.rawName);
  EXPECT_TRUE(a.rawCuredBytes == b.rawCuredBytes) << "the whole-file cure wrote different bytes";
}

// The documents, and how many of them a cure changes (so the comparison of
// cured bytes is known to compare something).
std::vector<Document> AllDocuments(const VirusTable& shipped) {
  std::vector<Document> docs;
  const fs::path corpus = test::CorpusDir();
  for (const auto& e : fs::recursive_directory_iterator(corpus)) {
    if (!e.is_regular_file()) continue;
    docs.push_back({"corpus/" + fs::relative(e.path(), corpus).generic_string(), test::ReadBytes(e.path()), &shipped});
  }
  std::string error;
  for (auto& sample : test::BuildSampleDocuments(shipped, error)) {
    docs.push_back({"sample/" + sample.path, std::move(sample.bytes), &shipped});
  }
  EXPECT_EQ(error, "");
  for (auto& seed : fuzz::SeedDocuments()) {
    docs.push_back({"seed/" + seed.name, std::move(seed.bytes), &fuzz::FuzzVirusTable()});
  }
  return docs;
}

TEST(CachedIoDifferential, SameVerdictsNamesAndCuredBytesAsThePlainReader) {
  ZURN_REQUIRE_CORPUS();
  VirusTable shipped;
  ASSERT_EQ(LoadVirusDatabase(test::BinDir() + "/PXDRV1.OXD", shipped), 0);
  const std::vector<Document> docs = AllDocuments(shipped);
  ASSERT_GT(docs.size(), 100u);

  const Reader plain{std::nullopt, 1};
  const Reader asShipped{CacheLimits{}, kWholeFileChunksPerRead};
  // Head of one sector, 1 KiB pages, three of them, direct reads from 4 KiB;
  // whole-file reads of three chunks, so small files cross block boundaries.
  const Reader tight{CacheLimits{512, 1024, 3, 4096}, 3};

  int infected = 0, cured = 0, rawCured = 0;
  for (const Document& doc : docs) {
    SCOPED_TRACE(doc.name);
    const Outcome want = OutcomeOf(doc, plain);
    for (const Reader* reader : {&asShipped, &tight}) ExpectSame(OutcomeOf(doc, *reader), want);
    infected += want.check == CheckResult::Infected;
    cured += want.curedBytes != doc.bytes;
    rawCured += want.rawCuredBytes != doc.bytes;
  }
  // The comparison must have met infections, cures and whole-file cures.
  EXPECT_GT(infected, 10);
  EXPECT_GT(cured, 10);
  EXPECT_GT(rawCured, 10);
}

}  // namespace
}  // namespace zurn
