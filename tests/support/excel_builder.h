#pragma once
// Excel containers for tests, placed into compound files with CompoundBuilder:
// BIFF record streams ("Book" of Excel 5.0/95, "Workbook" of Excel 97) and
// Excel 5.0/95 VBA module streams laid out field by field.
//
//   BiffStream book;
//   book.Bof().Record(0x0042, 2).Anchor().Name(sig, 10).Names(13).Eof();
//   Excel5Module module;  module.text = ...;
//   CompoundBuilder b;
//   b.AddStream("Book", book.bytes());
//   b.AddStream("_VBA_PROJECT/0a1b2c3d4", module.Build());

#include <array>
#include <cstdint>
#include <vector>

#include "engine/signatures/virus_table.h"

namespace zurn::test {

inline constexpr uint16_t kBiffBof = 0x0809;
inline constexpr uint16_t kBiffEof = 0x000A;
inline constexpr uint16_t kBiffAnchor = 0x00A4;  // 6 data bytes; the names follow it
inline constexpr uint16_t kBiffName = 0x0018;
inline constexpr uint16_t kBiffObProj = 0x00D3;  // length 0: the workbook has a VBA project
inline constexpr uint16_t kNameRecordLength = 50;

// A run of BIFF records: 16-bit type, 16-bit data length, data.
class BiffStream {
 public:
  // A record with `length` data bytes of a filler that matches no signature.
  BiffStream& Record(uint16_t type, uint16_t length);
  BiffStream& Record(uint16_t type, const std::vector<uint8_t>& data);
  // A record whose length field says `length` but with no data after it (the
  // stream is cut or the length is a lie).
  BiffStream& Header(uint16_t type, uint16_t length);
  BiffStream& Bof() { return Record(kBiffBof, 16); }
  BiffStream& Eof() { return Record(kBiffEof, 0); }
  BiffStream& Anchor() { return Record(kBiffAnchor, 6); }
  BiffStream& ObProj() { return Record(kBiffObProj, 0); }
  // A NAME record of 50 data bytes with `signature` at data offset `at`
  // (at + 24 <= 50).
  BiffStream& Name(const std::array<uint8_t, kSignatureLength>& signature, size_t at);
  // `count` clean NAME records of `length` data bytes.
  BiffStream& Names(int count, uint16_t length = kNameRecordLength);

  // Offset where the next record will start.
  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// An Excel 5.0/95 module stream. From the start: header bytes (byte 1 is
// `headerByte1`); at 10 the 32-bit skip A; at O1 = 28 + A the skip B; at
// O2 = O1 + B + 32 the absolute position T; at O3 = T + 64 the 16-bit count
// N of 12-byte entries; 4 more bytes; at O4 the text length L; at O5 the
// text. Every skipped byte is a non-zero filler, so a test sees what a
// remover zeroed.
struct Excel5Module {
  uint32_t skipA = 6;
  uint32_t skipB = 10;
  uint32_t gapBeforeEntries = 8;  // bytes between T's field and O3
  uint16_t entryCount = 2;
  std::vector<uint8_t> text;
  uint8_t headerByte1 = 0x01;
  uint32_t trailingBytes = 16;  // after the text

  uint32_t EntriesPos() const;  // O3
  uint32_t LengthPos() const;   // O4
  uint32_t TextPos() const { return LengthPos() + 4; }  // O5
  std::vector<uint8_t> Build() const;
};

// `length` bytes of a filler that matches no test signature, with
// `signature` at `at` when given.
std::vector<uint8_t> FillerBytes(size_t length);
void PlaceSignature(std::vector<uint8_t>& bytes, size_t at,
                    const std::array<uint8_t, kSignatureLength>& signature);

}  // namespace zurn::test
