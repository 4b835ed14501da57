// Fuzz target for the VBA project layout alone: arbitrary bytes taken as a
// CompressedContainer (a "dir" stream or a module's source) and, both as they
// are and decompressed, as the records of a "dir" stream. Neither may crash,
// hang, read outside its input or produce more than its stated limit.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/vba/vba_decompression.h"
#include "engine/vba/vba_dir_stream.h"
#include "engine/vba/vba_project_reader.h"
#include "fuzz/broken_rule.h"

namespace zurn::fuzz {
namespace {

void CheckModules(std::span<const uint8_t> dir) {
  std::vector<VbaModuleEntry> modules;
  ParseDirStream(dir, modules);
  // Every module stands on at least three records of six header bytes.
  if (modules.size() > dir.size() / 18) Broken("more modules than the records can hold");
  for (const auto& m : modules) {
    if (!m.hasOffset) Broken("a module without MODULEOFFSET was listed");
  }
}

}  // namespace
}  // namespace zurn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zurn;
  const std::span<const uint8_t> input(data, size);
  std::vector<uint8_t> text;
  const DecompressStatus status = DecompressContainer(input, kMaxDirTextBytes, text);
  if (text.size() > kMaxDirTextBytes) zurn::fuzz::Broken("output past its limit");
  if (status == DecompressStatus::Complete && size > 0 && text.size() > size * 4096) {
    zurn::fuzz::Broken("more output than the chunks can hold");
  }
  zurn::fuzz::CheckModules(text);
  zurn::fuzz::CheckModules(input);
  return 0;
}
