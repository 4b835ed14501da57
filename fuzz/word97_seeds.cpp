/*
 * Builds the Word 97 seeds from the three-macro test document. The cyclic variant patches the FAT
 * entry of the last directory sector in the built file so that it points back to the first.
 */
#include <algorithm>
#include <string>

#include "fuzz/fuzz_virus_table.h"
#include "fuzz/seed_documents.h"
#include "tests/support/vba_builder.h"
#include "tests/support/word97_builder.h"

namespace zurn::fuzz {

namespace {

test::Word97Document Word97Recipe(int signature, bool tableInMini, bool scattered, bool dot) {
  // A negative signature leaves the span empty, which gives the clean document.
  std::span<const uint8_t> sig;
  if (signature >= 0) sig = FuzzSignature(signature);
  return test::ThreeMacroDocument(sig, tableInMini, scattered, dot);
}

}  // namespace

std::vector<uint8_t> Word97Seed(int signature, bool tableInMini, bool scattered, bool dot) {
  return test::BuildWord97Document(Word97Recipe(signature, tableInMini, scattered, dot)).file;
}

std::vector<uint8_t> Word97CyclicDirectory() {
  test::BuiltWord97 built = test::BuildWord97Document(Word97Recipe(kWordSignature, false, false, false));
  const std::vector<int32_t>& dir = built.layout.directorySectors;
  // Following the directory chain now loops back to its start and never reaches an end marker.
  built.layout.SetFatEntry(built.file, dir.back(), dir.front());
  return built.file;
}

}  // namespace zurn::fuzz
