#pragma once
// Virus records for tests: a signature from a seed or from given bytes.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/signatures/virus_table.h"

namespace zurn::test {

// 24 bytes derived from `seed`, all different from each other, none of them 0.
std::array<uint8_t, kSignatureLength> SeededSignature(uint32_t seed);

VirusRecord MakeRecord(const std::array<uint8_t, kSignatureLength>& signature,
                       std::string_view name);

}  // namespace zurn::test
