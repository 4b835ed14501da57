/*
 * Builds a database image in memory in the layout LoadVirusDatabase reads. Filler sections come
 * first, then the record section's header, then the records scrambled by one key stream that runs
 * from the first record to the last.
 */
#include "engine/signatures/database_writer.h"

#include <array>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/signatures/database_format.h"
#include "engine/signatures/database_keys.h"

namespace zurn {

void AppendSectionHeader(std::vector<uint8_t>& out, uint32_t length, uint32_t type,
                         uint16_t recordCount) {
  std::array<uint8_t, kSectionHeaderSize> header{};
  std::memcpy(header.data() + kSectionMagicOffset, kDatabaseMagic, 4);
  StoreU32(header.data() + kSectionLengthOffset, length);
  StoreU32(header.data() + kSectionTypeOffset, type);
  StoreU16(header.data() + kSectionCountOffset, recordCount);
  out.insert(out.end(), header.begin(), header.end());
}

std::vector<uint8_t> ScrambleRecords(std::span<const VirusRecord> records) {
  std::vector<uint8_t> out;
  out.reserve(records.size() * kDatabaseRecordSize);
  DatabaseKeyStream keys;
  for (const VirusRecord& record : records) {
    std::array<uint8_t, kDatabaseRecordSize> plain{};
    std::memcpy(plain.data() + kRecordSignatureOffset, record.signature.data(), kSignatureLength);
    std::memcpy(plain.data() + kRecordNameOffset, record.name.data(), kVirusNameLength);
    // One key stream serves all records in order, matching the single stream the loader uses to
    // descramble.
    for (uint8_t b : plain) out.push_back(keys.Scramble(b));
  }
  return out;
}

std::vector<uint8_t> BuildDatabaseImage(std::span<const VirusRecord> records,
                                        const DatabaseImageOptions& options) {
  std::vector<uint8_t> out;
  for (uint32_t length : options.skippedSectionLengths) {
    // Type 2 with a count of 0: any type other than 1 is stepped over by the loader.
    AppendSectionHeader(out, length, 2, 0);
    // Filler that would not pass as a header, so a walk that lands inside it fails.
    if (length > kSectionHeaderSize) out.resize(out.size() + (length - kSectionHeaderSize), 0xEE);
  }
  // The count is cut to 16 bits, so the caller's limit of 1456 records keeps the header and the
  // body in agreement.
  const auto count = static_cast<uint16_t>(records.size());
  // The same value as RecordSectionLength(count); for example, 3 records give 48 + 192 = 240.
  AppendSectionHeader(out, static_cast<uint32_t>(kSectionHeaderSize + count * kDatabaseRecordSize),
                      kRecordSectionType, count);
  std::vector<uint8_t> body = ScrambleRecords(records);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace zurn
