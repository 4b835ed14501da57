#pragma once
// Workbooks whose VBA project layout makes a project reader repeat work, for
// tests, fuzz regressions and timings:
//  - many storages named "VBA" that all share the children of one real
//    project storage (so one "dir" stream and one set of module entries), or
//    whose child links point into that storage's list of children;
//  - module entries that all name one large module stream, or that start at
//    successive sectors of that stream's chain (chains merging into one tail).
// Only directory entries are added or patched, 128 bytes each, so a small
// file can name the same bytes tens of thousands of times.
//
//   HostileVbaShape shape = HostileVbaShape::Filling(4 << 20, HostileVbaKind::SharedModule);
//   std::vector<uint8_t> file = BuildHostileVbaDocument(shape);

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zurn::test {

enum class HostileVbaKind {
  SharedModule,  // every module entry names the same large stream
  MergedChains,  // module entry k starts at sector k of the large stream's chain
  MergedTrees,   // as SharedModule, but "VBA" storage k links to module entry k as its
                 // child, so the storages' child trees are ever shorter tails of one list
  OffsetSources, // every module names the large stream, module k with its source at
                 // chunk k: each source chunk ends in a byte that opens a container, so
                 // every MODULEOFFSET decompresses all the chunks after it
};

struct HostileVbaShape {
  HostileVbaKind kind = HostileVbaKind::SharedModule;
  uint32_t projects = 1;          // storages named "VBA" (the real one and the ones sharing its children)
  uint32_t modules = 1;           // module records in the "dir" stream, each with its own entry
  uint32_t storedBytes = 4096;    // bytes of the large module stream before its compressed source
  uint32_t sourceChunks = 1;      // 4096-byte chunks its source decompresses to
  std::vector<uint8_t> signature;       // when not empty: written into the source text of the large module
  std::vector<uint8_t> storedSignature; // when not empty: written into the large module's stored bytes
  std::vector<uint8_t> looseSignature;  // when not empty: the bytes of a stream "Loose" outside the project
  uint32_t paddingBytes = 0;            // a stream "Padding" of filler outside the project

  // A shape whose file is about `fileBytes` long: a quarter for the module
  // stream, the rest for directory entries.
  static HostileVbaShape Filling(size_t fileBytes, HostileVbaKind kind);
};

// A workbook ("Workbook" with an ObProj record) and a project under
// "_VBA_PROJECT_CUR" shaped as `shape` says. The large module is "M0".
std::vector<uint8_t> BuildHostileVbaDocument(const HostileVbaShape& shape);

}  // namespace zurn::test
