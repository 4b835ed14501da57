// The VBA project search alone, over the compound files of a folder tree held
// in memory with their tables loaded once: what the search costs per document
// without the file reads, the walk and the other checks around it. Runs only
// when ZURN_BENCH_CORPUS (a folder) and ZURN_BENCH_DATABASE (a database file)
// are set, as for BM_CheckOverCorpus.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/cfb/compound_file.h"
#include "engine/cfb/stream_io.h"
#include "engine/io/memory_file.h"
#include "engine/search/scan_context.h"
#include "engine/signatures/virus_database.h"
#include "engine/vba/vba_decompression.h"
#include "engine/vba/vba_project_reader.h"
#include "engine/vba/vba_project_search.h"

namespace zurn {
namespace {

// One compound file of the tree, opened as the document check opens it.
struct HeldDocument {
  HeldDocument(std::vector<uint8_t> bytes, const VirusTable& table) : file(std::move(bytes)), ctx(file, table, flags) {}
  ~HeldDocument() { FreeCompoundTables(ctx); }

  bool Open() { return OpenCompoundFile(ctx); }

  MemoryFile file;
  FileFlags flags;
  ScanContext ctx;
};

struct HeldCorpus {
  VirusTable table;
  std::vector<std::unique_ptr<HeldDocument>> documents;
};

// The compound files of the tree named by the environment; false (and the
// benchmark skipped) when the tree or the database is missing.
bool HoldCorpus(benchmark::State& state, HeldCorpus& corpus) {
  const char* tree = std::getenv("ZURN_BENCH_CORPUS");
  const char* database = std::getenv("ZURN_BENCH_DATABASE");
  if (tree == nullptr || database == nullptr) {
    state.SkipWithError("set ZURN_BENCH_CORPUS and ZURN_BENCH_DATABASE");
    return false;
  }
  if (LoadVirusDatabase(database, corpus.table) != 0) {
    state.SkipWithError("cannot load the database");
    return false;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto document = std::make_unique<HeldDocument>(std::move(bytes), corpus.table);
    if (document->Open()) corpus.documents.push_back(std::move(document));
  }
  return true;
}

// SearchVbaProjects over every compound file of the tree.
void BM_VbaProjectSearchOverCorpus(benchmark::State& state) {
  HeldCorpus corpus;
  if (!HoldCorpus(state, corpus)) return;
  int64_t infected = 0;
  for (auto _ : state) {
    infected = 0;
    for (const auto& document : corpus.documents) {
      infected += SearchVbaProjects(document->ctx) == CheckResult::Infected;
    }
  }
  state.counters["documents/s"] = benchmark::Counter(
      static_cast<double>(corpus.documents.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["infected"] = static_cast<double>(infected);
}
BENCHMARK(BM_VbaProjectSearchOverCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decompression of every module source of the tree's projects, the
// compressed bytes gathered once beforehand.
void BM_DecompressModuleSources(benchmark::State& state) {
  HeldCorpus corpus;
  if (!HoldCorpus(state, corpus)) return;
  std::vector<std::vector<uint8_t>> containers;
  for (const auto& document : corpus.documents) {
    VbaProjectReader reader(document->ctx);
    reader.ForEachModule([&](VbaModuleView& m) {
      if (m.entry.sourceOffset < m.stored.size()) {
        containers.emplace_back(m.stored.begin() + m.entry.sourceOffset, m.stored.end());
      }
      return true;
    });
  }
  std::vector<uint8_t> text;
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& container : containers) {
      DecompressContainer(container, kMaxModuleSourceBytes, text);
      bytes += static_cast<int64_t>(text.size());
    }
  }
  state.SetBytesProcessed(bytes * static_cast<int64_t>(state.iterations()));
  state.counters["modules"] = static_cast<double>(containers.size());
}
BENCHMARK(BM_DecompressModuleSources)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zurn
