/*
 * Builds a Word 97 sample with two VBA modules of 400 filler bytes each, named under descriptor
 * ids 3 and 4, with the signature copied 40 bytes into MODULE2's source part.
 */
#include <algorithm>

#include "tests/support/sample_word_documents.h"
#include "tests/support/vba_builder.h"
#include "tests/support/word97_builder.h"

namespace zurn::test {

std::vector<uint8_t> BuildWord97Sample(const Signature& signature) {
  Word97Document d;
  d.table.descriptorIds = {3, 4};
  d.table.names = {{3, "Project.MODULE1.AutoOpen"}, {4, "Project.MODULE2.FileSave"}};
  for (int m = 1; m <= 2; ++m) {
    std::vector<uint8_t> tail = FillerBytes(400, static_cast<uint8_t>(m));
    if (m == 2) std::copy(signature.begin(), signature.end(), tail.begin() + 40);
    d.modules.push_back({"MODULE" + std::to_string(m), BuildVbaModuleStream(tail).bytes});
  }
  return BuildWord97Document(d).file;
}

}  // namespace zurn::test
