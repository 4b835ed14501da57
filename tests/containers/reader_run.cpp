/*
 * Looks a reader up by kind, runs it over a file built from the bytes, and gathers every document
 * it hands over into a ReaderRun. The three public calls differ only in what they give Run: the
 * file type, the limits and how many documents to keep.
 */
#include "tests/containers/reader_run.h"

#include <gtest/gtest.h>

#include "engine/io/memory_file.h"
#include "tests/support/file_without_peek.h"
#include "tests/support/test_paths.h"

namespace zurn::containers::test {

std::vector<std::string> ReaderRun::Names() const {
  std::vector<std::string> names;
  for (const InnerDocument& d : documents) names.push_back(d.name);
  return names;
}

// The kind must match exactly. An unknown kind records a failure but still returns the table's
// first reader, so the test goes on.
const ContainerReader& ReaderOfKind(std::string_view kind) {
  for (const ContainerReader& r : AllContainerReaders()) {
    if (r.kind == kind) return r;
  }
  ADD_FAILURE() << "no reader of kind " << kind;
  return AllContainerReaders()[0];
}

namespace {

template <class File = MemoryFile>
ReaderRun Run(std::string_view kind, std::vector<uint8_t> bytes, ContainerLimits limits, size_t keep) {
  const ContainerReader& reader = ReaderOfKind(kind);
  File file(std::move(bytes));
  ContainerBudget budget(limits);
  ReaderRun run;
  run.outcome = reader.read(file, budget, [&](InnerDocument&& d) {
    run.documents.push_back(std::move(d));
    // Returning false asks the reader to stop. With keep 2, the first document gives 1 < 2 (go on)
    // and the second gives 2 < 2 (stop).
    return run.documents.size() < keep;
  });
  // An over-limit outcome that carries no reason of its own takes the budget's reason.
  if (run.outcome.status == ReadStatus::OverLimit && run.outcome.reason.empty()) run.outcome.reason = budget.reason();
  return run;
}

}  // namespace

ReaderRun RunReader(std::string_view kind, std::vector<uint8_t> bytes, ContainerLimits limits) {
  return Run(kind, std::move(bytes), limits, SIZE_MAX);
}

ReaderRun RunReaderStreamed(std::string_view kind, std::vector<uint8_t> bytes) {
  return Run<zurn::test::FileWithoutPeek>(kind, std::move(bytes), {}, SIZE_MAX);
}

ReaderRun RunReaderStopping(std::string_view kind, std::vector<uint8_t> bytes, size_t keep) {
  return Run(kind, std::move(bytes), {}, keep);
}

std::string ContainersDir() { return zurn::test::CorpusDir() + "/../containers"; }

}  // namespace zurn::containers::test
