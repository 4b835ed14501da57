#pragma once
// VBA module streams and Office 97 VBA project storages for tests.
//
// A module stream is laid out the way the inspector follows it: a 32-bit
// field at 11, then a chain of counted fields, the 0xCAFE marker and version
// word, two more fields, and after them the source part (`tail`), which is
// what the signature search sees.
//
//   auto module = BuildVbaModuleStream(tail);
//   AddVbaProject(builder, "Macros", {{"MODULE1", module.bytes}});

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/compound_builder.h"

namespace zurn::test {

// The field values of a module stream; gaps of filler bytes stand between the
// fields as the values say.
struct VbaModuleFields {
  uint32_t a = 5;       // at 11: the next field lies at 11 + a + 68 (taken in 32 bits)
  uint16_t n1 = 2;      // 16 x n1 + 2 bytes follow (a 16-bit sum)
  uint32_t b = 7;       // b + 10
  uint32_t d = 3;       // d + 81
  uint32_t gap = 9;     // filler bytes between the absolute pointer and the marker
  uint16_t marker = 0xCAFE;
  uint16_t version = 1;
  uint16_t n2 = 1;      // 12 x n2 + 8 (a 16-bit sum)
  uint32_t e = 6;       // e + 4, then the source part
};

struct VbaModuleStream {
  std::vector<uint8_t> bytes;
  uint32_t sourceOffset = 0;  // where `tail` begins
  uint32_t a = 0;             // file positions of the fields, to corrupt them
  uint32_t markerOffset = 0;
};

VbaModuleStream BuildVbaModuleStream(const std::vector<uint8_t>& tail,
                                     const VbaModuleFields& fields = {});

struct VbaModule {
  std::string name;
  std::vector<uint8_t> bytes;
  Placement placement = Placement::Auto;
};

// Adds the project below `root` ("Macros" for Word 97, "_VBA_PROJECT_CUR" for
// Excel 97) in directory order: root, root/VBA, VBA/dir, VBA/_VBA_PROJECT,
// VBA/ThisDocument, the modules, root/PROJECT, root/PROJECTwm.
void AddVbaProject(CompoundBuilder& builder, const std::string& root,
                   const std::vector<VbaModule>& modules);

// `count` bytes of a plain repeating pattern (printable bytes 0x20-0x5F).
std::vector<uint8_t> FillerBytes(size_t count, uint8_t seed);

}  // namespace zurn::test
