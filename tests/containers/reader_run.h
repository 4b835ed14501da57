#pragma once
// Runs one container reader over bytes in memory and keeps what it handed over.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/containers/container_reader.h"
#include "tests/support/container_builder.h"

namespace zurn::containers::test {

using namespace zurn::test;  // the container builders

struct ReaderRun {
  ReadOutcome outcome;
  std::vector<InnerDocument> documents;
  std::vector<std::string> Names() const;
};

const ContainerReader& ReaderOfKind(std::string_view kind);
ReaderRun RunReader(std::string_view kind, std::vector<uint8_t> bytes, ContainerLimits limits = {});
// As from a file not held in memory: the reader gets its bytes by reading
// (RunReader's file lets readers look at them in place).
ReaderRun RunReaderStreamed(std::string_view kind, std::vector<uint8_t> bytes);
// Stops the reader after `keep` documents.
ReaderRun RunReaderStopping(std::string_view kind, std::vector<uint8_t> bytes, size_t keep);

std::string ContainersDir();  // the real files beside the corpus

}  // namespace zurn::containers::test
