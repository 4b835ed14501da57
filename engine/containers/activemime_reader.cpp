/*
 * Recognises ActiveMime blobs by their leading magic and inflates the zlib payload they carry.
 * Read loads the whole source within the per-part limit, then ReadActiveMime tries each offset
 * from PayloadCandidates in order: the header's length field, the fixed Word and Excel offsets,
 * then a byte scan. The first offset that inflates, fully or in part, yields the single "content"
 * part, while going over the budget ends the read at once.
 */
#include "engine/containers/activemime_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/containers/known_readers.h"
#include "engine/containers/zlib_inflate.h"

namespace zurn::containers {
namespace {

constexpr char kMagic[] = "ActiveMime";
constexpr size_t kMagicSize = sizeof kMagic - 1;
// Where the zlib stream starts: the header's 16-bit field at 0x1E plus 46
// when it is sane, else where Word (0x32) and Excel (0x22A) put it, else the
// first zlib header within the first bytes.
constexpr size_t kLengthField = 0x1E;
constexpr size_t kLengthBase = 46;
constexpr size_t kWordOffset = 0x32;
constexpr size_t kExcelOffset = 0x22A;
constexpr size_t kSearchBytes = 1024;
constexpr size_t kMostTries = 8;

std::vector<size_t> PayloadCandidates(std::span<const uint8_t> blob) {
  std::vector<size_t> at;
  auto add = [&](size_t offset) {
    if (offset + 2 <= blob.size() && LooksLikeZlibHeader(blob[offset], blob[offset + 1]) &&
        std::find(at.begin(), at.end(), offset) == at.end() && at.size() < kMostTries) {
      at.push_back(offset);
    }
  };
  // For example, a field value of 4 gives offset 50 (0x32), the same as the Word offset, which the
  // duplicate check then keeps only once.
  if (blob.size() >= kLengthField + 2) add(LoadU16(blob.data() + kLengthField) + kLengthBase);
  add(kWordOffset);
  add(kExcelOffset);
  // The scan starts just after the magic and stops at 1024 bytes. Together with the offsets above,
  // at most eight candidates are kept.
  for (size_t k = kMagicSize; k < std::min(blob.size(), kSearchBytes); ++k) add(k);
  return at;
}

bool Recognise(std::span<const uint8_t> head) { return IsActiveMime(head); }

ReadOutcome Read(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  PartSink sink(budget, visit);
  std::vector<uint8_t> blob;
  if (ReadWholeSource(source, budget.limits().maxBytesPerPart, sink, blob)) ReadActiveMime(blob, budget, sink);
  return sink.outcome();
}

}  // namespace

bool IsActiveMime(std::span<const uint8_t> head) {
  return head.size() >= kMagicSize && std::memcmp(head.data(), kMagic, kMagicSize) == 0;
}

void ReadActiveMime(std::span<const uint8_t> blob, ContainerBudget& budget, PartSink& sink) {
  std::vector<uint8_t> content;
  for (size_t offset : PayloadCandidates(blob)) {
    switch (InflateWithin(blob.subspan(offset), budget, content)) {
      case InflateStatus::Done:
        sink.Give("content", std::move(content));
        return;
      case InflateStatus::OverLimit:
        sink.OverLimit(budget.reason());
        return;
      case InflateStatus::Cut:
        // A cut stream that produced no bytes is taken as a wrong offset, so the next candidate is
        // tried.
        if (content.empty()) continue;
        sink.Damaged("the ActiveMime data is cut short");
        sink.Give("content", std::move(content));
        return;
    }
  }
  // Reached when no offset held a zlib header, or when every attempt was cut before producing any
  // bytes.
  sink.Damaged("no zlib data in the ActiveMime blob");
}

const ContainerReader kActiveMimeReader{"activemime", Recognise, Read};

}  // namespace zurn::containers
