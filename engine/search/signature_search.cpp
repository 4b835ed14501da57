#include "engine/search/signature_search.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace zurn {
namespace {

// The hit's record names the virus, and says whether it may be removed.
void NameVirus(ScanContext& ctx, const SignatureHit& hit) {
  const VirusRecord& record = ctx.virusTable->records[static_cast<size_t>(hit.record)];
  ctx.virusName.fill('\0');
  std::memcpy(ctx.virusName.data(), record.name.data(), kVirusNameLength + 1);
  if (record.IsNonRemovable()) ctx.flags->removalStatus = kNotRemovable;
}

}  // namespace

CheckResult SearchSignatures(ScanContext& ctx, int16_t length, const SignatureMatcher& matcher) {
  // Callers never pass more than the buffer holds; the clamp keeps it so.
  const int32_t searched = std::min<int32_t>(length, static_cast<int32_t>(kScanBufferSize));
  const SignatureHit hit = matcher.Find(ctx.scanBuffer.data(), searched);
  if (!hit.found()) return CheckResult::Clean;

  NameVirus(ctx, hit);
  uint8_t& first = ctx.scanBuffer[static_cast<size_t>(hit.position)];
  first = static_cast<uint8_t>(first + 2);
  return CheckResult::Infected;
}

CheckResult SearchSignatures(ScanContext& ctx, int16_t length) {
  if (const SignatureMatcher* prepared = ctx.virusTable->Matcher()) {
    return SearchSignatures(ctx, length, *prepared);
  }
  if (length < static_cast<int16_t>(kSignatureLength) || ctx.virusTable->records.empty()) {
    return CheckResult::Clean;
  }
  const SignatureMatcher local(ctx.virusTable->records);
  return SearchSignatures(ctx, length, local);
}

CheckResult SearchSignaturesIn(ScanContext& ctx, std::span<const uint8_t> bytes) {
  if (bytes.size() < kSignatureLength || ctx.virusTable->records.empty()) return CheckResult::Clean;
  const SignatureMatcher* prepared = ctx.virusTable->Matcher();
  std::optional<SignatureMatcher> local;
  if (prepared == nullptr) prepared = &local.emplace(ctx.virusTable->records);
  // Callers hold far less than 2 GB; the clamp keeps the length in range.
  const auto length = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
  const SignatureHit best = prepared->Find(bytes.data(), length);
  if (!best.found()) return CheckResult::Clean;
  NameVirus(ctx, best);
  return CheckResult::Infected;
}

}  // namespace zurn
