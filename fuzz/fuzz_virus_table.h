#pragma once
// The small fixed virus table the fuzz targets check against. The seed
// documents carry these signatures, so the fuzzer starts on the infected paths
// (inspectors reporting a match, removers editing the file).

#include <array>
#include <cstdint>

#include "engine/signatures/virus_table.h"

namespace zurn::fuzz {

// Removable viruses: one for Word documents, one for Excel workbooks.
inline constexpr int kWordSignature = 0;
inline constexpr int kExcelSignature = 1;
// Detected but never removed (ninth character of the name is '!').
inline constexpr int kNonRemovableSignature = 2;
inline constexpr int kSignatureCount = 3;

const std::array<uint8_t, kSignatureLength>& FuzzSignature(int which);

// Built once, prepared for searching, then only read.
const VirusTable& FuzzVirusTable();

}  // namespace zurn::fuzz
