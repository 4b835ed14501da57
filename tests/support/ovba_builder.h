#pragma once
// VBA projects as the published layout defines them, for tests: the
// run-length compression (a greedy compressor that writes copy tokens, and
// raw chunks where compression does not pay), the records of the "dir"
// stream, module streams (a cache part, then the compressed source) and the
// project storage.
//
//   AddPublishedProject(builder, "_VBA_PROJECT_CUR", {{"Module1", Text("Sub A()...")}});

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/compound_builder.h"

namespace zurn::test {

std::vector<uint8_t> Text(std::string_view text);

// A CompressedContainer holding `data`.
std::vector<uint8_t> CompressContainer(std::span<const uint8_t> data);

struct PublishedModule {
  PublishedModule(std::string n, std::vector<uint8_t> text, uint32_t cachePart = 300,
                  Placement where = Placement::Auto, bool isProcedural = true)
      : name(std::move(n)), source(std::move(text)), cacheBytes(cachePart), placement(where),
        procedural(isProcedural) {}

  std::string name;               // module and stream name
  std::vector<uint8_t> source;    // the decompressed source text
  uint32_t cacheBytes = 300;      // bytes before the compressed source (the MODULEOFFSET)
  Placement placement = Placement::Auto;
  bool procedural = true;
  std::vector<uint8_t> cache;     // when not empty: the bytes before the source (cacheBytes unused)

  uint32_t SourceOffset() const { return cache.empty() ? cacheBytes : static_cast<uint32_t>(cache.size()); }
};

// The decompressed "dir" stream naming `modules`.
std::vector<uint8_t> BuildDirRecords(const std::vector<PublishedModule>& modules);
// The module stream: `cacheBytes` filler bytes, then the compressed source.
std::vector<uint8_t> BuildPublishedModuleStream(const PublishedModule& module);

// Adds root, root/VBA with "dir" (compressed), "_VBA_PROJECT" (version word
// 0xFFFF) and the module streams, and root/PROJECT.
void AddPublishedProject(CompoundBuilder& builder, const std::string& root,
                         const std::vector<PublishedModule>& modules);

}  // namespace zurn::test
