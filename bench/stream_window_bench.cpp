// The Excel 4.0 and PowerPoint readers' walks over the compound files of the
// folder named by ZURN_CONTAINER_BENCH_FILES, held in memory: argument 0
// with the streams' bytes looked at in place (the file in memory, as a
// scan's cache holds most documents), argument 1 through a file that holds
// nothing in memory, so every window of a walk is read (as for scattered
// sectors, or a stream past the part of a large file the cache holds). The
// ratio of the two is what looking in place saves these walks.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/cfb/compound_layout.h"
#include "engine/containers/compound_streams.h"
#include "engine/containers/known_readers.h"
#include "engine/io/memory_file.h"

namespace zurn {
namespace {

// A file read through Seek and Read only: it holds nothing to look at in place.
class ReadOnlyThrough final : public FileIO {
 public:
  explicit ReadOnlyThrough(FileIO& file) : file_(file) {}
  bool Seek(uint64_t offset) override { return file_.Seek(offset); }
  uint64_t Tell() const override { return file_.Tell(); }
  int64_t Read(void* buffer, size_t count) override { return file_.Read(buffer, count); }
  int64_t Write(const void*, size_t) override { return -1; }
  int64_t Size() override { return file_.Size(); }

 private:
  FileIO& file_;
};

void BM_CompoundStreamWalks(benchmark::State& state) {
  const char* folder = std::getenv("ZURN_CONTAINER_BENCH_FILES");
  if (folder == nullptr) {
    state.SkipWithError("set ZURN_CONTAINER_BENCH_FILES to a folder of documents");
    return;
  }
  std::vector<MemoryFile> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (StartsAsCompoundFile(bytes)) files.emplace_back(std::move(bytes));
  }
  const bool inPlace = state.range(0) == 0;
  int64_t parts = 0;
  for (auto _ : state) {
    parts = 0;
    for (MemoryFile& memory : files) {
      ReadOnlyThrough through(memory);
      containers::CompoundStreams streams(inPlace ? static_cast<FileIO&>(memory) : through);
      for (const containers::ContainerReader* reader :
           {&containers::kExcel4MacroReader, &containers::kPowerPointReader}) {
        containers::ContainerBudget budget;
        reader->readCompound(streams, budget, [&](containers::InnerDocument&&) {
          ++parts;
          return true;
        });
      }
    }
  }
  state.counters["files/s"] = benchmark::Counter(
      static_cast<double>(files.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_CompoundStreamWalks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zurn
