/*
 * Builds a Word 6/95 sample with an AutoOpen and a FileSave macro of filler bytes; given a
 * signature, FileSave carries it 90 bytes into its 240.
 */
#include "tests/support/excel_builder.h"
#include "tests/support/sample_word_documents.h"
#include "tests/support/word6_builder.h"

namespace zurn::test {

std::vector<uint8_t> BuildWord6Sample(const std::optional<Signature>& signature) {
  std::vector<uint8_t> infected = FillerBytes(240);
  if (signature) PlaceSignature(infected, 90, *signature);
  Word6Document d;
  d.macros = {MakeMacro("AutoOpen", FillerBytes(120), 0x5A), MakeMacro("FileSave", infected, 0x3C)};
  return BuildWord6(d).file;
}

}  // namespace zurn::test
