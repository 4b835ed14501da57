/*
 * Searches the scan buffer for record signatures the plain way, trying records in table order, and
 * plugs that search into the shared whole-file pass.
 */
#include "tests/support/reference_search.h"

#include <algorithm>
#include <cstring>

#include "engine/search/whole_file_scan.h"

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
        // Adding 2 makes the first matched byte differ from the signature's first byte, so these
        // bytes no longer match at this position.
        buffer[pos] = static_cast<uint8_t>(buffer[pos] + 2);
        return CheckResult::Infected;
      }
      // Only a miss on the window's last byte jumps by the shift table; that byte differs from the
      // signature's last byte, so its shift is at least 1 and the window always moves.
      pos += (k == static_cast<int32_t>(kSignatureLength) - 1) ? shift[buffer[pos + kSignatureLength - 1]] : 1;
    }
  }
  return CheckResult::Clean;
}

CheckResult ReferenceScanWholeFile(ScanContext& ctx, bool cure) {
  return ScanWholeFileWith(ctx, cure, ReferenceSearchSignatures);
}

}  // namespace zurn::test
