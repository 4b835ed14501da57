#pragma once
// Signatures taken from the VBA modules of a real document, the way a virus in
// a module would put its bytes there: 24-byte windows of each module's stored
// source (the compressed bytes from MODULEOFFSET on) and of its decompressed
// source text.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/signatures/virus_table.h"

namespace zurn::test {

using SignatureBytes = std::array<uint8_t, kSignatureLength>;

struct ModuleSamples {
  uint16_t projectVersion = 0;  // the "_VBA_PROJECT" version word
  std::vector<SignatureBytes> stored;
  std::vector<SignatureBytes> source;
};

// Up to `perKind` windows of each kind per module, spread evenly from the
// first to the last; windows of zeros only are left out. Empty when the
// document has no VBA project the reader can follow.
std::vector<ModuleSamples> SampleVbaModules(const std::vector<uint8_t>& document, size_t perKind);

}  // namespace zurn::test
