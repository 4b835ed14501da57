// The whole-file pass over every file of a folder tree, one file after another
// on one thread, with the database loaded once: the raw-byte worst case of a
// scan. Runs only when ZURN_BENCH_CORPUS (a folder) and ZURN_BENCH_DATABASE (a
// database file) are set, as bench/compare.sh does.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/virus_database.h"
#include "engine/whole_file_scan.h"
#include "platform/posix_file.h"

namespace zurn {
namespace {

void BM_WholeFilePassOverCorpus(benchmark::State& state) {
  const char* corpus = std::getenv("ZURN_BENCH_CORPUS");
  const char* database = std::getenv("ZURN_BENCH_DATABASE");
  if (corpus == nullptr || database == nullptr) {
    state.SkipWithError("set ZURN_BENCH_CORPUS and ZURN_BENCH_DATABASE");
    return;
  }
  VirusTable table;
  if (LoadVirusDatabase(database, table) != 0) {
    state.SkipWithError("cannot load the database");
    return;
  }
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  }
  int64_t bytes = 0;
  int64_t infected = 0;
  for (auto _ : state) {
    bytes = 0;
    infected = 0;
    for (const std::string& path : paths) {
      PosixFile file = PosixFile::Open(path, false);
      if (!file.IsOpen()) continue;
      FileFlags flags;
      ScanContext ctx(file, table, flags);
      if (ScanWholeFile(ctx, false) == CheckResult::Infected) ++infected;
      bytes += file.Size();
    }
  }
  state.counters["files/s"] = benchmark::Counter(
      static_cast<double>(paths.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["infected"] = static_cast<double>(infected);
  state.SetBytesProcessed(bytes * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_WholeFilePassOverCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zurn
