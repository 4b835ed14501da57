#pragma once
// The Word samples, kept apart from the Excel ones because the Word 6/95 and
// Word 97 builders cannot share one translation unit.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/signatures/virus_table.h"

namespace zurn::test {

using Signature = std::array<uint8_t, kSignatureLength>;

// A Word 6/95 document with two macros; the second carries `signature` when given.
std::vector<uint8_t> BuildWord6Sample(const std::optional<Signature>& signature);
// A Word 97 document with two macros in the "Macros" project; the second
// module carries `signature`.
std::vector<uint8_t> BuildWord97Sample(const Signature& signature);

}  // namespace zurn::test
