/*
 * Writes BIFF-style record streams and Excel 5 module images for tests, built from filler bytes
 * and placed signatures. BiffStream appends four-byte record headers (type and 16-bit length)
 * followed by data, and returns itself so that calls chain. Excel5Module computes its field
 * positions from its sizes, and Build writes the same layout.
 */
#include "tests/support/excel_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/base/byte_order.h"
#include "tests/support/le_append.h"

namespace zurn::test {
namespace {

void AppendFiller(std::vector<uint8_t>& out, size_t count) {
  auto more = FillerBytes(count);
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

std::vector<uint8_t> FillerBytes(size_t length) {
  // A slow repeating pattern of the letter range: test signatures are 24
  // distinct bytes, which this never contains.
  std::vector<uint8_t> bytes(length);
  // Each of A, B and C repeats seven times in a 21-byte cycle: positions 0-6 are A, 7-13 are B and
  // 14-20 are C.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(0x41 + (i / 7) % 3);
  return bytes;
}

void PlaceSignature(std::vector<uint8_t>& bytes, size_t at,
                    const std::array<uint8_t, kSignatureLength>& signature) {
  // Aborts rather than writing past the end, so a test with a misplaced signature stops at once.
  if (at + signature.size() > bytes.size()) {
    std::fprintf(stderr, "excel builder: signature at %zu does not fit %zu bytes\n", at,
                 bytes.size());
    std::abort();
  }
  std::copy(signature.begin(), signature.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
}

BiffStream& BiffStream::Record(uint16_t type, uint16_t length) {
  return Record(type, FillerBytes(length));
}

BiffStream& BiffStream::Record(uint16_t type, const std::vector<uint8_t>& data) {
  Append16(bytes_, type);
  // The length field is the data size cut to 16 bits.
  Append16(bytes_, static_cast<uint16_t>(data.size()));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

// Writes only a type and a length with no data, so the declared length can differ from the bytes
// that follow.
BiffStream& BiffStream::Header(uint16_t type, uint16_t length) {
  Append16(bytes_, type);
  Append16(bytes_, length);
  return *this;
}

BiffStream& BiffStream::Name(const std::array<uint8_t, kSignatureLength>& signature, size_t at) {
  auto data = FillerBytes(kNameRecordLength);
  PlaceSignature(data, at, signature);
  return Record(kBiffName, data);
}

BiffStream& BiffStream::Names(int count, uint16_t length) {
  for (int i = 0; i < count; ++i) Record(kBiffName, length);
  return *this;
}

// Matches Build's layout: 10 header bytes, then skipA's field and filler reach 28 + A, skipB's
// field and filler add B + 32, and the 4-byte T field and the gap come last.
uint32_t Excel5Module::EntriesPos() const { return 28 + skipA + skipB + 32 + 4 + gapBeforeEntries; }

// The length field comes after the 2-byte count, 12 bytes per entry and 4 filler bytes. With A, B
// and the gap all 0 and one entry, the entries start at 64, the length sits at 82 and the text at
// 86.
uint32_t Excel5Module::LengthPos() const { return EntriesPos() + 2 + 12u * entryCount + 4; }

std::vector<uint8_t> Excel5Module::Build() const {
  std::vector<uint8_t> out;
  out.push_back(0x5A);
  out.push_back(headerByte1);
  AppendFiller(out, 8);
  Append32(out, skipA);                   // at 10
  AppendFiller(out, skipA + 14);          // to O1 = 28 + A
  Append32(out, skipB);                   // at O1
  AppendFiller(out, skipB + 28);          // to O2 = O1 + B + 32
  // T is the entries' position less 64, so it is 0 when A, B and the gap are all 0.
  Append32(out, EntriesPos() - 64);       // T
  AppendFiller(out, gapBeforeEntries);    // to O3
  Append16(out, entryCount);
  for (uint32_t k = 0; k < entryCount; ++k) {
    for (uint8_t b = 1; b <= 12; ++b) out.push_back(static_cast<uint8_t>(0x11 * b));
  }
  AppendFiller(out, 4);
  Append32(out, static_cast<uint32_t>(text.size()));  // O4
  out.insert(out.end(), text.begin(), text.end());     // O5
  AppendFiller(out, trailingBytes);
  return out;
}

}  // namespace zurn::test
