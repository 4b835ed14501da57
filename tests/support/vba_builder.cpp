/*
 * Builds VBA module streams field by field, with filler between the fields sized from the field
 * values, and lays out whole VBA project storages in a compound document builder.
 */
#include "tests/support/vba_builder.h"

#include "engine/base/byte_order.h"
#include "tests/support/le_append.h"

namespace zurn::test {
namespace {

void Pad(std::vector<uint8_t>& v, size_t count) {
  // Seeding with the current size makes the filler depend on where it starts.
  const auto more = FillerBytes(count, static_cast<uint8_t>(v.size()));
  v.insert(v.end(), more.begin(), more.end());
}

}  // namespace

std::vector<uint8_t> FillerBytes(size_t count, uint8_t seed) {
  std::vector<uint8_t> v(count);
  // Values stay within 0x20 to 0x5F; seed 0 starts 0x20, 0x27, 0x2E.
  for (size_t i = 0; i < count; ++i) v[i] = static_cast<uint8_t>(0x20 + (i * 7 + seed) % 64);
  return v;
}

VbaModuleStream BuildVbaModuleStream(const std::vector<uint8_t>& tail,
                                     const VbaModuleFields& f) {
  VbaModuleStream m;
  auto& v = m.bytes;
  Pad(v, 11);
  m.a = 11;
  Append32(v, f.a);
  // Taken in 32 bits, as a reader that lets the sum wrap would take it: a
  // large `a` puts the next field where such a reader looks.
  Pad(v, static_cast<uint32_t>(11 + f.a + 68) - v.size());
  Append16(v, f.n1);
  Pad(v, static_cast<uint16_t>(16 * f.n1 + 2) - 2);
  Append32(v, f.b);
  Pad(v, f.b + 10 - 4);
  Append32(v, f.d);
  Pad(v, f.d + 81 - 4);
  // The absolute pointer: the marker stands `gap` bytes after it.
  const uint32_t markerAt = static_cast<uint32_t>(v.size()) + 4 + f.gap;
  Append32(v, markerAt - 60);
  Pad(v, f.gap);
  m.markerOffset = markerAt;
  Append16(v, f.marker);
  Append16(v, f.version);
  Append16(v, f.n2);
  Pad(v, static_cast<uint16_t>(12 * f.n2 + 8) - 2);
  Append32(v, f.e);
  Pad(v, f.e + 4 - 4);
  m.sourceOffset = static_cast<uint32_t>(v.size());
  v.insert(v.end(), tail.begin(), tail.end());
  return m;
}

void AddVbaProject(CompoundBuilder& builder, const std::string& root,
                   const std::vector<VbaModule>& modules) {
  builder.AddStorage(root);
  builder.AddStorage(root + "/VBA");
  builder.AddStream(root + "/VBA/dir", FillerBytes(300, 1));
  builder.AddStream(root + "/VBA/_VBA_PROJECT", FillerBytes(40, 2));
  builder.AddStream(root + "/VBA/ThisDocument", BuildVbaModuleStream(FillerBytes(100, 3)).bytes);
  // Modules go between ThisDocument and PROJECT, in the given order.
  for (const auto& m : modules) builder.AddStream(root + "/VBA/" + m.name, m.bytes, m.placement);
  builder.AddStream(root + "/PROJECT", FillerBytes(200, 4));
  builder.AddStream(root + "/PROJECTwm", FillerBytes(30, 5));
}

}  // namespace zurn::test
