#pragma once
// Runs a container reader over bytes in memory and keeps what it handed over.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "engine/containers/container_reader.h"
#include "engine/io/memory_file.h"

namespace zurn::test {

struct ReadResult {
  containers::ReadOutcome outcome;
  std::vector<containers::InnerDocument> inner;
  std::string kind;  // the first reader in the table that took the bytes; "" when none did

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& d : inner) names.push_back(d.name);
    return names;
  }
};

// The reader the table picks for `bytes` reads them under `limits`.
inline ReadResult ReadWithTable(const std::vector<uint8_t>& bytes, containers::ContainerLimits limits = {}) {
  ReadResult result;
  const std::span<const uint8_t> head(bytes.data(), std::min(bytes.size(), containers::kRecogniseBytes));
  for (const auto& reader : containers::AllContainerReaders()) {
    if (!reader.recognise(head)) continue;
    result.kind = reader.kind;
    MemoryFile file(bytes);
    containers::ContainerBudget budget(limits);
    result.outcome = reader.read(file, budget, [&](containers::InnerDocument&& d) {
      result.inner.push_back(std::move(d));
      return true;
    });
    break;
  }
  return result;
}

}  // namespace zurn::test
