// The signature search and the whole-file pass with a full table of 1456
// random signatures that never match, prepared as the database loader does.
// Targets: a 2112-byte search in at most 5 us, the whole-file pass at least
// 500 MB/s in memory and 1 GB/s from a file in the page cache. The file
// benchmarks run with one chunk per read (argument 1, how the pass used to
// read) and with its ~1 MiB reads, so one run shows both; the filtered pass
// (what zurn runs) reads its own way. Building the index is timed on its own
// (every zurn process pays it once), and so is the first look over a block.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/io/memory_file.h"
#include "engine/search/signature_search.h"
#include "engine/search/whole_file_scan.h"
#include "engine/signatures/signature_matcher.h"
#include "platform/posix_file.h"

namespace zurn {
namespace {

VirusTable RandomTable(uint32_t seed) {
  std::mt19937 rng(seed);
  VirusTable table;
  table.records.resize(kMaxVirusRecords);
  for (VirusRecord& r : table.records) {
    for (uint8_t& b : r.signature) b = static_cast<uint8_t>(rng());
    r.signature[0] = 0xF1;  // the buffer below never holds this byte
    r.name[0] = 'V';
  }
  table.Prepare();  // as the database loader does
  return table;
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) {
    b = static_cast<uint8_t>(rng());
    if (b == 0xF1) b = 0;
  }
  return bytes;
}

void BM_SearchSignatures(benchmark::State& state) {
  const VirusTable table = RandomTable(1);
  MemoryFile file;
  FileFlags flags;
  ScanContext ctx(file, table, flags);
  const auto bytes = RandomBytes(kScanBufferSize, 2);
  std::copy(bytes.begin(), bytes.end(), ctx.scanBuffer.begin());
  for (auto _ : state) {
    benchmark::DoNotOptimize(SearchSignatures(ctx, static_cast<int16_t>(kScanBufferSize)));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kScanBufferSize);
}
BENCHMARK(BM_SearchSignatures);

// The index of 1456 records as the first search after start-up builds it;
// argument 1: the whole-file pass's first look as well (built on a damaged
// file's first block).
void BM_BuildSignatureIndex(benchmark::State& state) {
  const VirusTable table = RandomTable(7);
  const std::array<uint8_t, kSignatureLength> probe{};
  const bool firstLookToo = state.range(0) != 0;
  for (auto _ : state) {
    const SignatureMatcher matcher(table.records);
    benchmark::DoNotOptimize(matcher.Find(probe.data(), static_cast<int32_t>(probe.size())));
    if (firstLookToo) benchmark::DoNotOptimize(matcher.Occurs(probe.data(), probe.size()));
  }
}
BENCHMARK(BM_BuildSignatureIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole-file pass's first look over a block of random bytes (argument: KiB).
void BM_FirstLook(benchmark::State& state) {
  const VirusTable table = RandomTable(8);
  const SignatureMatcher& matcher = *table.Matcher();
  const auto bytes = RandomBytes(static_cast<size_t>(state.range(0)) << 10, 9);
  for (auto _ : state) {
    benchmark::DoNotOptimize(matcher.Occurs(bytes.data(), bytes.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FirstLook)->Arg(64)->Arg(1024);

void BM_ScanWholeFile(benchmark::State& state) {
  const VirusTable table = RandomTable(3);
  const size_t size = size_t{64} << 20;
  MemoryFile file(RandomBytes(size, 4));
  FileFlags flags;
  ScanContext ctx(file, table, flags);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ScanWholeFile(ctx, false));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ScanWholeFile)->Unit(benchmark::kMillisecond)->Iterations(1);

// A file in the temporary folder, removed when the benchmark ends.
struct TempFile {
  explicit TempFile(const std::string& name)
      : path((std::filesystem::temp_directory_path() / (name + "." + std::to_string(getpid()))).string()) {}
  ~TempFile() { std::filesystem::remove(path); }
  std::string path;
};

// Argument 0: the filtered pass zurn runs; otherwise chunks per read of the unfiltered one.
void PassOverFile(benchmark::State& state, const std::string& path, int64_t size) {
  const VirusTable table = RandomTable(5);
  const auto search = [](ScanContext& c, int16_t length) { return SearchSignatures(c, length); };
  for (auto _ : state) {
    PosixFile file = PosixFile::Open(path, false);
    FileFlags flags;
    ScanContext ctx(file, table, flags);
    const CheckResult result = state.range(0) == 0
                                   ? ScanWholeFile(ctx, false)
                                   : ScanWholeFileWith(ctx, false, search, static_cast<size_t>(state.range(0)));
    if (result != CheckResult::Clean) {
      state.SkipWithError("the pass did not end Clean");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

// 256 MiB of random bytes, read once before timing so they are in the page cache.
void BM_WholeFilePassFromPageCache(benchmark::State& state) {
  static const TempFile temp("zurn-bench-pass");
  const size_t size = size_t{256} << 20;
  if (!std::filesystem::exists(temp.path)) {
    const auto bytes = RandomBytes(size, 6);
    std::ofstream(temp.path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), size);
  }
  PosixFile warm = PosixFile::Open(temp.path, false);
  std::vector<uint8_t> sink(size_t{1} << 20);
  warm.Seek(0);
  while (warm.Read(sink.data(), sink.size()) > 0) {
  }
  PassOverFile(state, temp.path, static_cast<int64_t>(size));
}
BENCHMARK(BM_WholeFilePassFromPageCache)->Arg(0)->Arg(1)->Arg(kWholeFileChunksPerRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 2 GiB sparse file (one hole): what a damaged multi-GiB file costs.
void BM_WholeFilePassSparseFile(benchmark::State& state) {
  static const TempFile temp("zurn-bench-sparse");
  const int64_t size = int64_t{2} << 30;
  if (!std::filesystem::exists(temp.path)) {
    std::ofstream(temp.path, std::ios::binary).write("\xD0\xCF\x11\xE0", 4);
    std::filesystem::resize_file(temp.path, static_cast<uintmax_t>(size));
  }
  PassOverFile(state, temp.path, size);
}
BENCHMARK(BM_WholeFilePassSparseFile)->Arg(0)->Arg(1)->Arg(kWholeFileChunksPerRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace zurn
