#include "engine/excel/book_stream_check.h"

#include "engine/base/byte_order.h"
#include "engine/search/signature_search.h"
#include "engine/cfb/stream_io.h"

namespace zurn {
namespace {

constexpr uint16_t kAnchorType = 0x00A4;
constexpr uint16_t kAnchorLength = 6;
constexpr uint16_t kNameType = 0x0018;
constexpr uint16_t kNameLength = 50;
constexpr uint16_t kMaxRecordLength = 8320;
constexpr int kAnchorRecords = 32;
constexpr int kNameSearchRecords = 512;
constexpr int kNameBlockRecords = 15;
constexpr uint16_t kRecordBytesRead = 52;  // header and the first 48 data bytes
constexpr int16_t kNameBytesSearched = 50;  // header and the first 46 data bytes

struct Record {
  uint16_t type = 0;
  uint16_t length = 0;
};

// Reads the record at `offset` into scanBuffer. Offsets stay below the
// stream's 32-bit size, so they fit the stream layer's offset.
bool ReadRecord(ScanContext& ctx, uint64_t offset, Record& record) {
  uint8_t* buffer = ctx.scanBuffer.data();
  if (ReadStream(ctx, static_cast<uint32_t>(offset), buffer, kRecordBytesRead) !=
      kRecordBytesRead) {
    return false;
  }
  record.type = LoadU16(buffer);
  record.length = LoadU16(buffer + 2);
  return true;
}

CheckResult WalkRecords(ScanContext& ctx, uint32_t size) {
  uint64_t o = 0;
  Record r;

  // Phase 1: the anchor record among the first 32.
  bool anchored = false;
  for (int i = 0; i < kAnchorRecords && o < size; ++i) {
    if (!ReadRecord(ctx, o, r) || r.length > kMaxRecordLength) return CheckResult::Clean;
    if (r.type == kAnchorType && r.length == kAnchorLength) {
      anchored = true;
      break;
    }
    o += 4u + r.length;
  }
  if (!anchored) return CheckResult::Clean;

  // Phase 2: a NAME record of 50 bytes that holds a signature.
  bool matched = false;
  for (int i = 0; i < kNameSearchRecords && o < size; ++i) {
    if (!ReadRecord(ctx, o, r) || r.length > kMaxRecordLength) return CheckResult::Clean;
    if (r.type == kNameType && r.length == kNameLength &&
        SearchSignatures(ctx, kNameBytesSearched) == CheckResult::Infected) {
      matched = true;
      break;
    }
    o += 4u + r.length;
  }
  if (!matched) return CheckResult::Clean;

  // Phase 3: the match and the 13 records after it are NAME records, and the
  // 15th is not.
  for (int i = 0; i < kNameBlockRecords && o < size; ++i) {
    if (!ReadRecord(ctx, o, r)) return CheckResult::Clean;
    if (r.type != kNameType) {
      return i == kNameBlockRecords - 1 ? CheckResult::Infected : CheckResult::Clean;
    }
    o += 4u + r.length;
  }
  return CheckResult::Clean;
}

}  // namespace

CheckResult InspectBookStream(ScanContext& ctx, int32_t start, uint32_t size) {
  const int32_t savedStart = ctx.curStart;
  const uint8_t savedInMini = ctx.curInMini;
  ctx.curStart = start;
  ctx.curInMini = size < ctx.miniCutoff ? 1 : 0;
  const CheckResult result = WalkRecords(ctx, size);
  ctx.curStart = savedStart;
  ctx.curInMini = savedInMini;
  return result;
}

}  // namespace zurn
