#include "engine/signatures/virus_database.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

#include "engine/base/byte_order.h"
#include "engine/signatures/database_keys.h"

namespace zurn {
namespace {

// Read-only view of a host file behind the engine's file interface.
class InputFile final : public FileIO {
 public:
  explicit InputFile(const std::string& path) : in_(path, std::ios::binary) {}
  bool IsOpen() const { return in_.is_open(); }

  bool Seek(uint64_t offset) override {
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in_);
  }
  uint64_t Tell() const override {
    auto pos = in_.tellg();
    return pos < 0 ? 0 : static_cast<uint64_t>(pos);
  }
  int64_t Read(void* buffer, size_t count) override {
    in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
    if (in_.bad()) return -1;
    int64_t got = in_.gcount();
    in_.clear();  // a short read at the end is not an error
    return got;
  }
  int64_t Write(const void*, size_t) override { return -1; }
  int64_t Size() override {
    auto here = in_.tellg();
    in_.seekg(0, std::ios::end);
    auto end = in_.tellg();
    in_.seekg(here);
    return end < 0 ? -1 : static_cast<int64_t>(end);
  }

 private:
  mutable std::ifstream in_;  // tellg is not const
};

bool ReadExactly(FileIO& file, uint8_t* buffer, size_t count) {
  return file.Read(buffer, count) == static_cast<int64_t>(count);
}

int16_t LoadRecords(FileIO& file, uint16_t count, VirusTable& table) {
  std::vector<VirusRecord> records(count);
  DatabaseKeyStream keys;
  std::array<uint8_t, kDatabaseRecordSize> raw{};
  for (VirusRecord& record : records) {
    if (!ReadExactly(file, raw.data(), raw.size())) return -1;
    for (uint8_t& b : raw) b = keys.Descramble(b);
    std::memcpy(record.signature.data(), raw.data() + kRecordSignatureOffset, kSignatureLength);
    std::memcpy(record.name.data(), raw.data() + kRecordNameOffset, kVirusNameLength);
    record.name[kVirusNameLength] = '\0';
  }
  table.records = std::move(records);
  table.Prepare();
  return 0;
}

}  // namespace

int16_t LoadVirusDatabase(FileIO& file, VirusTable& table) {
  table.records.clear();
  std::array<uint8_t, kSectionHeaderSize> header{};
  // Every skipped section moves the position forward by at least its header,
  // so the walk ends when the file does.
  for (;;) {
    if (!ReadExactly(file, header.data(), header.size())) return -1;
    if (std::memcmp(header.data() + kSectionMagicOffset, kDatabaseMagic, 4) != 0) return -1;
    const uint32_t type = LoadU32(header.data() + kSectionTypeOffset);
    if (type == kRecordSectionType) break;
    const uint32_t length = LoadU32(header.data() + kSectionLengthOffset);
    if (length < kSectionHeaderSize) return -1;
    if (!file.Seek(file.Tell() + (length - kSectionHeaderSize))) return -1;
  }
  const uint16_t count = LoadU16(header.data() + kSectionCountOffset);
  if (count > kMaxVirusRecords) return -1;
  // The section's length, its count and the file's end must agree: the
  // records fill the rest of the file exactly.
  const uint64_t length = LoadU32(header.data() + kSectionLengthOffset);
  const int64_t size = file.Size();
  if (length != RecordSectionLength(count) || size < 0 ||
      file.Tell() - kSectionHeaderSize + length != static_cast<uint64_t>(size)) {
    return -1;
  }
  return LoadRecords(file, count, table);
}

int16_t LoadVirusDatabase(const std::string& databasePath, VirusTable& table) {
  table.records.clear();
  InputFile file(databasePath);
  if (!file.IsOpen()) return -1;
  return LoadVirusDatabase(file, table);
}

}  // namespace zurn
