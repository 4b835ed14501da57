#include "tests/containers/reader_run.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/memory_file.h"
#include "tests/support/compound_builder.h"
#include "tests/support/test_paths.h"

namespace zurn::containers::test {

std::vector<std::string> ReaderRun::Names() const {
  std::vector<std::string> names;
  for (const InnerDocument& d : documents) names.push_back(d.name);
  return names;
}

const ContainerReader& ReaderOfKind(std::string_view kind) {
  for (const ContainerReader& r : AllContainerReaders()) {
    if (r.kind == kind) return r;
  }
  ADD_FAILURE() << "no reader of kind " << kind;
  return AllContainerReaders()[0];
}

namespace {

ReaderRun Run(std::string_view kind, std::vector<uint8_t> bytes, ContainerLimits limits, size_t keep) {
  const ContainerReader& reader = ReaderOfKind(kind);
  MemoryFile file(std::move(bytes));
  ContainerBudget budget(limits);
  ReaderRun run;
  run.outcome = reader.read(file, budget, [&](InnerDocument&& d) {
    run.documents.push_back(std::move(d));
    return run.documents.size() < keep;
  });
  if (run.outcome.status == ReadStatus::OverLimit && run.outcome.reason.empty()) run.outcome.reason = budget.reason();
  return run;
}

}  // namespace

ReaderRun RunReader(std::string_view kind, std::vector<uint8_t> bytes, ContainerLimits limits) {
  return Run(kind, std::move(bytes), limits, SIZE_MAX);
}

ReaderRun RunReaderStopping(std::string_view kind, std::vector<uint8_t> bytes, size_t keep) {
  return Run(kind, std::move(bytes), {}, keep);
}

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> bytes) {
  uLongf size = compressBound(bytes.size());
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, bytes.data(), bytes.size(), 9), Z_OK);
  out.resize(size);
  return out;
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string Base64(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t k = 0; k < bytes.size(); k += 3) {
    const uint32_t b = bytes[k] << 16 | (k + 1 < bytes.size() ? bytes[k + 1] << 8 : 0) |
                       (k + 2 < bytes.size() ? bytes[k + 2] : 0);
    out.push_back(kAlphabet[b >> 18 & 63]);
    out.push_back(kAlphabet[b >> 12 & 63]);
    out.push_back(k + 1 < bytes.size() ? kAlphabet[b >> 6 & 63] : '=');
    out.push_back(k + 2 < bytes.size() ? kAlphabet[b & 63] : '=');
    if (k % 57 == 54) out.push_back('\n');  // lines as the XML forms break them
  }
  return out;
}

std::vector<uint8_t> SmallCompound(std::string_view marker) {
  zurn::test::CompoundBuilder b;
  b.AddStream("Macros/VBA/Module1", Bytes(marker));
  return b.Build();
}

std::string ContainersDir() { return zurn::test::CorpusDir() + "/../containers"; }

}  // namespace zurn::containers::test
