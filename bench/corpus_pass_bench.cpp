// The whole-file pass over every file of a folder tree, one file after another
// on one thread, with the database loaded once: the raw-byte worst case of a
// scan. Runs only when ZURN_BENCH_CORPUS (a folder) and ZURN_BENCH_DATABASE (a
// database file) are set, as bench/compare.sh does. Files are read through the
// per-check cache as the scan reads them. The bytes counted are those the pass
// searched: it stops at the first hit, so an infected file counts only up to
// the chunk that held it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/cached_file.h"
#include "engine/io/counting_file.h"
#include "engine/check/document_check.h"
#include "engine/search/signature_search.h"
#include "engine/signatures/virus_database.h"
#include "engine/search/whole_file_scan.h"
#include "platform/posix_file.h"

namespace zurn {
namespace {

// The database and the files of the tree named by the environment; false
// (and the benchmark skipped) when either is missing.
bool LoadCorpus(benchmark::State& state, VirusTable& table, std::vector<std::string>& paths) {
  const char* corpus = std::getenv("ZURN_BENCH_CORPUS");
  const char* database = std::getenv("ZURN_BENCH_DATABASE");
  if (corpus == nullptr || database == nullptr) {
    state.SkipWithError("set ZURN_BENCH_CORPUS and ZURN_BENCH_DATABASE");
    return false;
  }
  if (LoadVirusDatabase(database, table) != 0) {
    state.SkipWithError("cannot load the database");
    return false;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  }
  return true;
}

void BM_WholeFilePassOverCorpus(benchmark::State& state) {
  VirusTable table;
  std::vector<std::string> paths;
  if (!LoadCorpus(state, table, paths)) return;
  int64_t bytes = 0;
  int64_t infected = 0;
  // Each search covers one chunk: the window less the 24 carried-over bytes.
  const auto countingSearch = [&bytes](ScanContext& c, int16_t length) {
    bytes += length - static_cast<int16_t>(kSignatureLength);
    return SearchSignatures(c, length);
  };
  for (auto _ : state) {
    bytes = 0;
    infected = 0;
    for (const std::string& path : paths) {
      PosixFile file = PosixFile::Open(path, false);
      if (!file.IsOpen()) continue;
      CachedFile cached(&file);
      FileFlags flags;
      ScanContext ctx(cached, table, flags);
      if (ScanWholeFileWith(ctx, false, countingSearch) == CheckResult::Infected) ++infected;
    }
  }
  state.counters["files/s"] = benchmark::Counter(
      static_cast<double>(paths.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["infected"] = static_cast<double>(infected);
  state.SetBytesProcessed(bytes * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_WholeFilePassOverCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole document check of every file of the tree, as the scan runs it
// without the walk and the path layer: read plainly (argument 0) or through
// the per-check cache (argument 1). The ratio of the two is what the cache
// saves; the file reads are counted per file.
void BM_CheckOverCorpus(benchmark::State& state) {
  VirusTable table;
  std::vector<std::string> paths;
  if (!LoadCorpus(state, table, paths)) return;
  const bool cached = state.range(0) != 0;
  int64_t reads = 0;
  int64_t infected = 0;
  for (auto _ : state) {
    reads = 0;
    infected = 0;
    for (const std::string& path : paths) {
      PosixFile file = PosixFile::Open(path, false);
      if (!file.IsOpen()) continue;
      CountingFile counted(file);
      CachedFile cache(&counted);
      FileFlags flags;
      ScanContext ctx(cached ? static_cast<FileIO&>(cache) : counted, table, flags);
      CheckDocument(ctx);
      infected += ctx.result == CheckResult::Infected;
      reads += counted.reads;
    }
  }
  state.counters["files/s"] = benchmark::Counter(
      static_cast<double>(paths.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["reads/file"] = static_cast<double>(reads) / static_cast<double>(paths.size());
  state.counters["infected"] = static_cast<double>(infected);
}
BENCHMARK(BM_CheckOverCorpus)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zurn
