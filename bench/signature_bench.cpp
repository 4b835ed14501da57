// The signature search and the whole-file pass with a full table of 1456
// random signatures that never match, prepared as the database loader does.
// Targets: a 2112-byte search in at most 5 us, the whole-file pass at least
// 500 MB/s.

#include <benchmark/benchmark.h>

#include <random>

#include "engine/memory_file.h"
#include "engine/signature_search.h"
#include "engine/whole_file_scan.h"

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

}  // namespace
}  // namespace zurn
