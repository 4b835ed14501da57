/*
 * Makes test virus records from a seeded signature or from given bytes.
 */
#include "tests/support/test_records.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace zurn::test {

std::array<uint8_t, kSignatureLength> SeededSignature(uint32_t seed) {
  std::array<uint8_t, 255> values;
  std::iota(values.begin(), values.end(), uint8_t{1});
  std::mt19937 rng(seed);
  // Shuffling the 255 values 1 to 255 and taking the first 24 gives distinct nonzero bytes, the
  // same ones for the same seed.
  std::shuffle(values.begin(), values.end(), rng);
  std::array<uint8_t, kSignatureLength> sig;
  std::copy_n(values.begin(), kSignatureLength, sig.begin());
  return sig;
}

VirusRecord MakeRecord(const std::array<uint8_t, kSignatureLength>& signature,
                       std::string_view name) {
  VirusRecord r;
  r.signature = signature;
  name.substr(0, kVirusNameLength).copy(r.name.data(), kVirusNameLength);
  return r;
}

}  // namespace zurn::test
