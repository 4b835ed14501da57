#pragma once
// Runs one container reader over bytes in memory and keeps what it handed over.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/containers/container_reader.h"

namespace zurn::containers::test {

struct ReaderRun {
  ReadOutcome outcome;
  std::vector<InnerDocument> documents;
  std::vector<std::string> Names() const;
};

const ContainerReader& ReaderOfKind(std::string_view kind);
ReaderRun RunReader(std::string_view kind, std::vector<uint8_t> bytes, ContainerLimits limits = {});
// Stops the reader after `keep` documents.
ReaderRun RunReaderStopping(std::string_view kind, std::vector<uint8_t> bytes, size_t keep);

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> bytes);
std::vector<uint8_t> Bytes(std::string_view text);
std::string Base64(std::span<const uint8_t> bytes);
// A small compound file with one VBA-like stream holding `marker`.
std::vector<uint8_t> SmallCompound(std::string_view marker);
std::string ContainersDir();  // the real files beside the corpus

}  // namespace zurn::containers::test
