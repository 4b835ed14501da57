/*
 * Builds the fuzz targets' virus table from three fixed signatures and their names, and hands out
 * single signatures for the seed builders to plant. FuzzVirusTable builds the table on first use
 * in a function-local static, then shares it.
 */
#include "fuzz/fuzz_virus_table.h"

#include <algorithm>
#include <string_view>

namespace zurn::fuzz {
namespace {

// 24 distinct non-zero bytes each, unlike anything an ordinary document holds.
constexpr std::array<std::array<uint8_t, kSignatureLength>, kSignatureCount> kSignatures = {{
    {0xf7, 0x1d, 0xa9, 0x3c, 0x81, 0x5e, 0xc2, 0x07, 0x9b, 0x44, 0xe6, 0x13,
     0x78, 0xad, 0x2f, 0xd0, 0x65, 0xb9, 0x0e, 0x93, 0x4a, 0xfc, 0x21, 0x86},
    {0xf7, 0x1d, 0xa9, 0x52, 0x1b, 0xe4, 0x7d, 0xc8, 0x36, 0x9f, 0x0a, 0x61,
     0xb3, 0x2c, 0xd7, 0x48, 0x95, 0x1e, 0xea, 0x73, 0xbc, 0x05, 0x6f, 0xd1},
    {0xf7, 0x1d, 0xa9, 0x8e, 0x27, 0x5b, 0xf0, 0x39, 0xc4, 0x12, 0x6d, 0xa6,
     0x0b, 0xde, 0x84, 0x3f, 0x71, 0xc9, 0x16, 0xbe, 0x58, 0xe3, 0x9a, 0x2d},
}};

constexpr std::array<std::string_view, kSignatureCount> kNames = {
    "Fuzz.WordMacro", "Fuzz.ExcelMacro", "Fuzz.Non!Removable"};

VirusTable Build() {
  VirusTable table;
  for (int i = 0; i < kSignatureCount; ++i) {
    VirusRecord record;
    record.signature = kSignatures[i];
    // The name is copied without a terminator, so record.name must be able to hold the longest
    // name, which is eighteen characters.
    std::copy(kNames[i].begin(), kNames[i].end(), record.name.begin());
    table.records.push_back(record);
  }
  // Prepare runs only once every record is in.
  table.Prepare();
  return table;
}

}  // namespace

// at() throws std::out_of_range for any value outside 0 to kSignatureCount - 1.
const std::array<uint8_t, kSignatureLength>& FuzzSignature(int which) { return kSignatures.at(which); }

const VirusTable& FuzzVirusTable() {
  static const VirusTable table = Build();
  return table;
}

}  // namespace zurn::fuzz
