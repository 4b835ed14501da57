// What the container readers add to a check: over every file of the folder
// named by ZURN_CONTAINER_BENCH_FILES (held in memory), the document check
// alone (argument 0), and the check plus every container reader that
// recognises the file, each inner document handed over and dropped
// (argument 1). The ratio of the two is the readers' cost on that folder.
// Argument 2 is the check as a scan makes it: the document check, then the
// walk over what the file holds, its readers sharing the tables the check
// read; its difference to argument 0 is the walk's cost.
//
// The RTF reader alone, in bytes of RTF per second, over a generated text
// document (argument 0: paragraphs of control words and prose, no object)
// and over one with a 2 MB embedded object in hex (argument 1).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/containers/container_check.h"
#include "engine/containers/container_reader.h"
#include "engine/check/document_check.h"
#include "engine/containers/known_readers.h"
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

// An RTF document as word processors write them: a font table and styles,
// then paragraphs of formatting words around short and long runs of text.
std::string RtfText(int paragraphs) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                    "{\\f1\\fswiss\\fcharset0 Arial;}}\n{\\stylesheet{\\s1\\sb440\\sa60\\f1\\fs28\\b Heading 1;}}\n";
  const std::string prose =
      "Lorem ipsum dolor sit amet, consectetur adipiscing elit. Donec maximus augue ac quam luctus, eu rhoncus "
      "ligula malesuada. Sed sit amet tortor tellus. Maecenas consectetur, velit at faucibus faucibus, lacus leo "
      "egestas purus, eget feugiat mi turpis non lectus.";
  for (int i = 0; i < paragraphs; ++i) {
    rtf += "\\pard\\plain\\ltrpar\\ql\\itap0{\\f0\\fs24\\lang1046{\\*\\listtag0}\\ltrch ";
    rtf += i % 3 == 0 ? prose : "Lorem Ipsum";
    rtf += "}{\\f0\\fs24\\lang1046{\\*\\listtag0}\\par}\n";
  }
  return rtf;
}

// `size` bytes of native data (a compound file's signature, then filler) in
// an OLE 1.0 embedded object, as hex lines of 128 digits.
std::string RtfObject(size_t size) {
  std::vector<uint8_t> object = {0x01, 0x05, 0, 0, 0x02, 0, 0, 0, 16, 0, 0, 0};
  const char* className = "Word.Document.8";
  object.insert(object.end(), className, className + 16);
  object.insert(object.end(), 8, 0);  // no topic, no item
  for (int shift = 0; shift < 32; shift += 8) object.push_back(static_cast<uint8_t>(size >> shift));
  const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  object.insert(object.end(), signature, signature + 8);
  for (size_t i = 8; i < size; ++i) object.push_back(static_cast<uint8_t>(i * 7));
  std::string hex = "{\\object\\objemb{\\*\\objclass Word.Document.8}{\\*\\objdata\n";
  char digits[3];
  for (size_t i = 0; i < object.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%02x", object[i]);
    hex += digits;
    if (i % 64 == 63) hex += '\n';
  }
  return hex + "}}";
}

void BM_RtfReader(benchmark::State& state) {
  std::string rtf = RtfText(3000);
  if (state.range(0) != 0) rtf += RtfObject(2u << 20);
  rtf += "}";
  const std::vector<uint8_t> bytes(rtf.begin(), rtf.end());
  int64_t inner = 0;
  for (auto _ : state) {
    MemoryFile file(bytes);
    containers::ContainerBudget budget;
    const auto outcome = containers::kRtfReader.read(file, budget, [&](containers::InnerDocument&&) {
      ++inner;
      return true;
    });
    if (outcome.status != containers::ReadStatus::Done) state.SkipWithError("the RTF reader failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * static_cast<int64_t>(state.iterations()));
  state.counters["inner"] = static_cast<double>(inner) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RtfReader)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zurn
