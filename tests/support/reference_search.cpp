#include "tests/support/reference_search.h"

#include <algorithm>
#include <cstring>

namespace zurn::test {

void BuildShiftTable(const std::array<uint8_t, kSignatureLength>& signature, ShiftTable& table) {
  table.fill(static_cast<uint8_t>(kSignatureLength));
  for (size_t j = 0; j < kSignatureLength; ++j) {
    table[signature[j]] = static_cast<uint8_t>(kSignatureLength - 1 - j);
  }
}

CheckResult ReferenceSearchSignatures(ScanContext& ctx, int16_t length) {
  const int32_t searched = std::min<int32_t>(length, static_cast<int32_t>(kScanBufferSize));
  const int32_t lastStart = searched - static_cast<int32_t>(kSignatureLength);
  if (lastStart < 0) return CheckResult::Clean;

  uint8_t* buffer = ctx.scanBuffer.data();
  ShiftTable shift;
  for (const VirusRecord& record : ctx.virusTable->records) {
    BuildShiftTable(record.signature, shift);
    const uint8_t* sig = record.signature.data();
    int32_t pos = 0;
    while (pos <= lastStart) {
      int32_t k = kSignatureLength - 1;
      while (k >= 0 && buffer[pos + k] == sig[k]) --k;
      if (k < 0) {
        ctx.virusName.fill('\0');
        std::memcpy(ctx.virusName.data(), record.name.data(), kVirusNameLength + 1);
        if (ctx.virusName[8] == '!') ctx.flags->removalStatus = kNotRemovable;
        buffer[pos] = static_cast<uint8_t>(buffer[pos] + 2);
        return CheckResult::Infected;
      }
      pos += (k == static_cast<int32_t>(kSignatureLength) - 1) ? shift[buffer[pos + kSignatureLength - 1]] : 1;
    }
  }
  return CheckResult::Clean;
}

CheckResult ReferenceScanWholeFile(ScanContext& ctx, bool cure) {
  constexpr size_t kCarryOver = kSignatureLength;
  constexpr size_t kChunkSize = kScanBufferSize - kCarryOver;
  constexpr size_t kMaxHitsPerChunk = kScanBufferSize * 128;

  ctx.wordDocStart = -1;
  ctx.wordDocInMini = 0;
  ctx.infectedMacroIndex = -1;
  FileIO& file = *ctx.file;
  const int64_t size = file.Size();
  if (size < 0 || !file.Seek(0)) return CheckResult::FileError;

  uint8_t* buffer = ctx.scanBuffer.data();
  std::memset(buffer, 0, kCarryOver);
  int64_t remainder = size;
  uint64_t chunkStart = 0;
  while (remainder > 0) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(remainder, kChunkSize));
    if (file.Read(buffer + kCarryOver, chunk) != static_cast<int64_t>(chunk)) {
      return CheckResult::FileError;
    }
    const auto searched = static_cast<int16_t>(kCarryOver + chunk);
    for (size_t hits = 0; hits < kMaxHitsPerChunk; ++hits) {
      std::array<uint8_t, kCarryOver> carryBefore;
      std::memcpy(carryBefore.data(), buffer, kCarryOver);
      const auto nameBefore = ctx.virusName;
      const int8_t statusBefore = ctx.flags->removalStatus;
      if (ReferenceSearchSignatures(ctx, searched) != CheckResult::Infected) break;
      // A match inside the zero filler before the first chunk is no occurrence.
      if (chunkStart == 0 && std::memcmp(carryBefore.data(), buffer, kCarryOver) != 0) {
        ctx.virusName = nameBefore;
        ctx.flags->removalStatus = statusBefore;
        continue;
      }
      if (!cure) {
        if (ctx.hasVbaOrWorkbook) ctx.flags->removalStatus = kNotRemovable;
        return CheckResult::Infected;
      }
      file.Seek(chunkStart);
      file.Write(buffer + kCarryOver, chunk);
      if (chunkStart >= kCarryOver) {
        file.Seek(chunkStart - kCarryOver);
        file.Write(buffer, kCarryOver);
      }
      file.Seek(chunkStart + chunk);
    }
    std::memcpy(buffer, buffer + kChunkSize, kCarryOver);
    remainder -= static_cast<int64_t>(kChunkSize);
    chunkStart += kChunkSize;
  }
  return CheckResult::Clean;
}

}  // namespace zurn::test
