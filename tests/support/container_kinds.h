#pragma once
// One infected sample of every kind of container that can hold macro code,
// each under the name such a file usually has, with the path of inner names
// where the check must find the signature. The reader tests, zurn's and the
// desktop program's scans all go over this one list.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/signatures/virus_table.h"

namespace zurn::test {

struct ContainerKindSample {
  std::string kind;
  std::string fileName;
  std::vector<uint8_t> bytes;
  std::string inner;  // where the signature is found
};

// `infected` is a document the check finds infected on its own (handed over
// whole by each container); `signature` is placed in the code of an Excel 4.0
// macro sheet, which is searched as raw bytes.
std::vector<ContainerKindSample> ContainerKindSamples(const std::vector<uint8_t>& infected,
                                                      const std::array<uint8_t, kSignatureLength>& signature);

}  // namespace zurn::test
