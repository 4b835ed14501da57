#pragma once
// Layout of the virus database file: a sequence of sections, each opening with
// a 48-byte plain header; the record section (type 1) is followed by its
// scrambled 64-byte records. All numbers are little-endian.

#include <cstddef>
#include <cstdint>

namespace zurn {

inline constexpr char kDatabaseFileName[] = "PXDRV1.OXD";
inline constexpr uint8_t kDatabaseMagic[4] = {'P', 'X', 'D', 'B'};

inline constexpr size_t kSectionHeaderSize = 48;
inline constexpr size_t kSectionMagicOffset = 0;
inline constexpr size_t kSectionLengthOffset = 4;   // u32, header included
inline constexpr size_t kSectionTypeOffset = 16;    // u32
inline constexpr size_t kSectionCountOffset = 24;   // u16, record section only
inline constexpr uint32_t kRecordSectionType = 1;

inline constexpr size_t kDatabaseRecordSize = 64;
inline constexpr size_t kRecordSignatureOffset = 0;  // 24 bytes
inline constexpr size_t kRecordNameOffset = 24;      // 20 bytes, zero-padded

// The length the record section's header gives: the header and `count` records,
// which end the file.
constexpr uint64_t RecordSectionLength(uint64_t count) { return kSectionHeaderSize + count * kDatabaseRecordSize; }

}  // namespace zurn
