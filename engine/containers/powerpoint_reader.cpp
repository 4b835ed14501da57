// PowerPoint 97-2003: the VBA project and embedded OLE objects are compound
// files kept in ExOleObjStg records (type 0x1011) of the "PowerPoint
// Document" stream, as they are (instance 0) or zlib-compressed after their
// 32-bit uncompressed size (instance 1). The stream's records are walked in
// order, into every container record (version 0xF).
#include "engine/cfb/compound_layout.h"
#include "engine/base/byte_order.h"
#include "engine/containers/compound_parts.h"
#include "engine/containers/known_readers.h"
#include "engine/containers/zlib_inflate.h"

namespace zurn::containers {
namespace {

constexpr char kDocumentStream[] = "PowerPoint Document";
constexpr char kEncryptedSummary[] = "EncryptedSummary";
constexpr uint16_t kStorageRecord = 0x1011;
constexpr uint16_t kContainerVersion = 0xF;
constexpr size_t kHeaderSize = 8;

// The stream is walked through a window, so a presentation with large
// pictures or videos costs one pass over its records, never the whole
// stream in memory; only the storages found are held, each under the budget.
void ReadRecords(StreamWindow& stream, const std::string& path, ContainerBudget& budget, PartSink& sink) {
  uint64_t pos = 0;
  std::vector<uint8_t> storage;
  while (pos + kHeaderSize <= stream.size() && !sink.stopped()) {
    const std::span<const uint8_t> header = stream.At(pos, kHeaderSize);
    if (header.size() < kHeaderSize) {
      sink.Damaged("the stream " + path + " is cut short");
      return;
    }
    const uint16_t verInstance = LoadU16(header.data());
    const uint16_t type = LoadU16(header.data() + 2);
    const uint32_t length = LoadU32(header.data() + 4);
    const uint64_t body = pos + kHeaderSize;
    if ((verInstance & 0xF) == kContainerVersion) {  // its children follow its header
      pos = body;
      continue;
    }
    if (length > stream.size() - body) {
      sink.Damaged("a record of " + path + " runs past its end");
      return;
    }
    pos = body + length;
    if (type != kStorageRecord || length == 0) continue;
    const std::string name = path + "/record@" + std::to_string(body - kHeaderSize);
    const bool compressed = (verInstance >> 4) == 1;
    // The record's bytes are held while they are inflated or handed over.
    if (!sink.Allow(0, length, length)) return;
    const std::span<const uint8_t> data = stream.At(body, length);
    if (data.size() < length) {
      sink.Damaged("the stream " + path + " is cut short");
      return;
    }
    if (compressed) {
      if (data.size() < 4) continue;
      switch (InflateWithin(data.subspan(4), budget, storage)) {
        case InflateStatus::OverLimit:
          sink.OverLimit(budget.reason());
          return;
        case InflateStatus::Cut:
          sink.Damaged("a compressed storage of " + path + " is cut short");
          if (storage.empty()) continue;
          break;
        case InflateStatus::Done:
          break;
      }
      if (!sink.Give(name, std::move(storage))) return;
    } else if (!sink.Give(name, std::vector<uint8_t>(data.begin(), data.end()))) {
      return;
    }
  }
}

ReadOutcome ReadCompound(CompoundStreams& file, ContainerBudget& budget, const InnerVisitor& visit) {
  PartSink sink(budget, visit);
  if (!OpenCompound(file, sink)) return sink.outcome();
  for (const CompoundStream& s : file.StreamsNamed({kDocumentStream, kEncryptedSummary})) {
    if (BaseNameIs(s.path, kEncryptedSummary)) sink.Encrypted("the presentation is encrypted");
    if (!BaseNameIs(s.path, kDocumentStream)) continue;
    StreamWindow stream(file, s);
    ReadRecords(stream, s.path, budget, sink);
    if (sink.stopped()) break;
  }
  return sink.outcome();
}

}  // namespace

const ContainerReader kPowerPointReader{"powerpoint", StartsAsCompoundFile, ReadSource<ReadCompound>, ReadCompound};

}  // namespace zurn::containers
