#pragma once
// The on-disk layout of a compound file (version 3, 512-byte sectors): the
// sizes, the header fields and the directory-entry fields the engine reads or
// writes, as byte offsets. Every other engine file takes them from here.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zurn {

// The first eight bytes of every compound file.
inline constexpr std::array<uint8_t, 8> kCompoundSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

inline bool StartsAsCompoundFile(std::span<const uint8_t> bytes) {
  return bytes.size() >= kCompoundSignature.size() &&
         std::equal(kCompoundSignature.begin(), kCompoundSignature.end(), bytes.begin());
}

// Sizes.
inline constexpr size_t kCompoundHeaderSize = 76;  // the fields before the header's FAT-sector list
inline constexpr uint32_t kSectorSize = 512;
inline constexpr uint32_t kMiniSectorSize = 64;
inline constexpr uint32_t kMiniSectorsPerSector = kSectorSize / kMiniSectorSize;
inline constexpr uint32_t kChainEntriesPerSector = kSectorSize / 4;  // a FAT or mini-FAT sector

// Header fields (the FAT-sector count is read as 16 bits).
inline constexpr size_t kHeaderFatSectorCount = 44;
inline constexpr size_t kHeaderDirStart = 48;
inline constexpr size_t kHeaderMiniCutoff = 56;
inline constexpr size_t kHeaderMiniFatStart = 60;
inline constexpr size_t kHeaderMasterIndexStart = 68;
inline constexpr size_t kHeaderFatList = 76;  // the first 109 FAT-sector numbers
inline constexpr uint32_t kHeaderFatListEntries = 109;

// Chain markers and limits.
inline constexpr int32_t kEndOfChain = -2;
inline constexpr uint16_t kMaxFatSectors = 16000;
inline constexpr uint32_t kMaxMiniFatSectors = 127;  // the mini-FAT's byte count is kept in 16 bits

// A directory entry and its fields.
inline constexpr size_t kDirEntrySize = 128;
inline constexpr uint32_t kDirEntriesPerSector = kSectorSize / kDirEntrySize;
inline constexpr size_t kDirEntryName = 0;  // UTF-16 LE, zero-terminated
inline constexpr size_t kDirEntryNameBytes = 64;
inline constexpr size_t kDirEntryNameLength = 64;  // 16-bit byte count, terminator included
inline constexpr size_t kDirEntryType = 66;
inline constexpr size_t kDirEntryLeft = 68;
inline constexpr size_t kDirEntryRight = 72;
inline constexpr size_t kDirEntryChild = 76;
inline constexpr size_t kDirEntryStart = 116;       // first sector (or mini-sector)
inline constexpr size_t kDirEntryStreamSize = 120;  // 32-bit stream size

inline constexpr uint8_t kDirTypeStorage = 1;
inline constexpr uint8_t kDirTypeStream = 2;
inline constexpr uint32_t kNoDirEntry = 0xFFFFFFFF;  // an empty sibling or child link

}  // namespace zurn
