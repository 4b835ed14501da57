#include <algorithm>
#include <string>

#include "fuzz/fuzz_virus_table.h"
#include "fuzz/seed_documents.h"
#include "tests/support/vba_builder.h"
#include "tests/support/word97_builder.h"

namespace zurn::fuzz {

namespace {

test::Word97Document Word97Recipe(int signature, bool tableInMini, bool scattered, bool dot) {
  test::Word97Document d;
  d.tableInMini = tableInMini;
  d.scattered = scattered;
  d.dot = dot;
  d.table.descriptorIds = {7, 8, 9};
  d.table.names = {{7, "Project.MODULE1.AutoOpen"},
                   {8, "Project.MODULE2.FileSave"},
                   {9, "Project.MODULE3.Three"}};
  for (int m = 1; m <= 3; ++m) {
    std::vector<uint8_t> tail = test::FillerBytes(400, 3);
    if (m == 2 && signature >= 0) {
      const auto& sig = FuzzSignature(signature);
      std::copy(sig.begin(), sig.end(), tail.begin() + 10);
    }
    d.modules.push_back({"MODULE" + std::to_string(m), test::BuildVbaModuleStream(tail).bytes});
  }
  return d;
}

}  // namespace

std::vector<uint8_t> Word97Seed(int signature, bool tableInMini, bool scattered, bool dot) {
  return test::BuildWord97Document(Word97Recipe(signature, tableInMini, scattered, dot)).file;
}

std::vector<uint8_t> Word97CyclicDirectory() {
  test::BuiltWord97 built = test::BuildWord97Document(Word97Recipe(kWordSignature, false, false, false));
  const std::vector<int32_t>& dir = built.layout.directorySectors;
  built.layout.SetFatEntry(built.file, dir.back(), dir.front());
  return built.file;
}

}  // namespace zurn::fuzz
