// What the container readers add to a check: over every file of the folder
// named by ZURN_CONTAINER_BENCH_FILES (held in memory), the document check
// alone (argument 0), and the check plus every container reader that
// recognises the file, each inner document handed over and dropped
// (argument 1). The ratio of the two is the readers' cost on that folder.
// Argument 2 is the check as a scan makes it: the document check, then the
// walk over what the file holds, its readers sharing the tables the check
// read; its difference to argument 0 is the walk's cost.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/containers/container_check.h"
#include "engine/containers/container_reader.h"
#include "engine/check/document_check.h"
#include "engine/io/memory_file.h"

namespace zurn {
namespace {

void BM_CheckWithContainerReaders(benchmark::State& state) {
  const char* folder = std::getenv("ZURN_CONTAINER_BENCH_FILES");
  if (folder == nullptr) {
    state.SkipWithError("set ZURN_CONTAINER_BENCH_FILES to a folder of documents");
    return;
  }
  std::vector<std::vector<uint8_t>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const bool readers = state.range(0) == 1;
  const bool walk = state.range(0) == 2;
  const VirusTable table;
  int64_t inner = 0;
  for (auto _ : state) {
    inner = 0;
    for (const auto& bytes : files) {
      MemoryFile file(bytes);
      FileFlags flags;
      ScanContext ctx(file, table, flags);
      if (walk) {
        containers::CheckDocumentAndContainersClassic(ctx);
        continue;
      }
      CheckDocument(ctx);
      if (!readers) continue;
      const auto head = std::span<const uint8_t>(bytes).first(std::min(bytes.size(), containers::kRecogniseBytes));
      for (const containers::ContainerReader& reader : containers::AllContainerReaders()) {
        if (!reader.recognise(head)) continue;
        containers::ContainerBudget budget;
        reader.read(file, budget, [&](containers::InnerDocument&&) {
          ++inner;
          return true;
        });
      }
    }
  }
  state.counters["files/s"] = benchmark::Counter(
      static_cast<double>(files.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["inner"] = static_cast<double>(inner);
}
BENCHMARK(BM_CheckWithContainerReaders)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zurn
