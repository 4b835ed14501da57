/*
 * Names the first fault in a virus database file by walking it from offset 0 the way the loader
 * walks it. It steps over non-record sections by their header lengths, then checks the record
 * section's count, its length and the file's end against each other. Last, it descrambles every
 * record with one running key stream and checks that each record's bytes after the name are zero.
 * It returns "" when nothing is wrong.
 */
#include "engine/signatures/database_diagnosis.h"

#include <array>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/signatures/database_format.h"
#include "engine/signatures/database_keys.h"
#include "engine/signatures/virus_table.h"

namespace zurn {
namespace {

std::string At(uint64_t offset) { return " at offset " + std::to_string(offset); }

// Bytes of a record after the name field; the writer leaves them zero.
constexpr size_t kRecordPaddingOffset = kRecordNameOffset + kVirusNameLength;

}  // namespace

std::string DiagnoseVirusDatabase(FileIO& file) {
  if (!file.Seek(0)) return "cannot be read";
  std::array<uint8_t, kSectionHeaderSize> header{};
  uint64_t offset = 0;
  for (;;) {
    const int64_t got = file.Read(header.data(), header.size());
    if (got < 0) return "cannot be read";
    if (got != static_cast<int64_t>(header.size())) {
      // Nothing at all at offset 0 means an empty file; any other short read means a partial
      // header at `offset`.
      return offset == 0 && got == 0 ? "too short: the file is empty"
                                     : "too short: the file ends inside a section header" + At(offset);
    }
    if (std::memcmp(header.data() + kSectionMagicOffset, kDatabaseMagic, 4) != 0) {
      return "bad section" + At(offset) + ": not a section header";
    }
    // Only non-record sections need the length check below; the record section's length is checked
    // against its count instead.
    if (LoadU32(header.data() + kSectionTypeOffset) == kRecordSectionType) break;
    const uint32_t length = LoadU32(header.data() + kSectionLengthOffset);
    if (length < kSectionHeaderSize) {
      return "bad section" + At(offset) + ": length " + std::to_string(length) + " is below " +
             std::to_string(kSectionHeaderSize);
    }
    offset += length;
    // `offset` stays the absolute start of the next header, so messages can name where each
    // section begins.
    if (!file.Seek(offset)) return "too short: a section runs past the end" + At(offset);
  }
  const uint16_t count = LoadU16(header.data() + kSectionCountOffset);
  if (count > kMaxVirusRecords) {
    return "bad section" + At(offset) + ": " + std::to_string(count) + " records, at most " +
           std::to_string(kMaxVirusRecords);
  }
  // The loader accepts a count of 0 and loads an empty table, but this reports it as a fault.
  if (count == 0) return "empty virus table: the record section holds no records";
  const uint32_t length = LoadU32(header.data() + kSectionLengthOffset);
  if (length != RecordSectionLength(count)) {
    return "bad section" + At(offset) + ": length " + std::to_string(length) + " does not match its " +
           std::to_string(count) + " records (" + std::to_string(RecordSectionLength(count)) + " bytes)";
  }
  const int64_t size = file.Size();
  // Runs only when the size is known. Example: 2 records give a length of 176; with the section at
  // 96 and a 300-byte file, 28 bytes are reported. A file that is too short is caught by the
  // record reads below.
  if (size >= 0 && static_cast<uint64_t>(size) > offset + length) {
    return std::to_string(static_cast<uint64_t>(size) - offset - length) + " bytes after the " +
           std::to_string(count) + " records of the record section" + At(offset) + ": the count does not match the file";
  }
  DatabaseKeyStream keys;
  std::array<uint8_t, kDatabaseRecordSize> raw{};
  for (uint16_t i = 0; i < count; ++i) {
    if (file.Read(raw.data(), raw.size()) != static_cast<int64_t>(raw.size())) {
      return "too short: " + std::to_string(count) + " records promised, the file ends in record " +
             std::to_string(i + 1);
    }
    bool padded = true;
    // Every byte is descrambled, not only the checked ones, because the key stream steps once per
    // byte and later records depend on that. Bytes 44 to 63 (24 + 20 onward) must come out zero.
    for (size_t k = 0; k < raw.size(); ++k) {
      const uint8_t plain = keys.Descramble(raw[k]);
      if (k >= kRecordPaddingOffset && plain != 0) padded = false;
    }
    if (!padded) return "record " + std::to_string(i + 1) + " does not descramble: wrong scrambling";
  }
  return "";
}

}  // namespace zurn
