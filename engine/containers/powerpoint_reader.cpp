// PowerPoint 97-2003: the VBA project and embedded OLE objects are compound
// files kept in ExOleObjStg records (type 0x1011) of the "PowerPoint
// Document" stream, as they are (instance 0) or zlib-compressed after their
// 32-bit uncompressed size (instance 1). The stream's records are walked in
// order, into every container record (version 0xF).
#include "engine/byte_order.h"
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

void ReadRecords(const std::string& path, std::span<const uint8_t> stream, ContainerBudget& budget, PartSink& sink) {
  size_t pos = 0;
  std::vector<uint8_t> storage;
  while (pos + kHeaderSize <= stream.size() && !sink.stopped()) {
    const uint16_t verInstance = LoadU16(stream.data() + pos);
    const uint16_t type = LoadU16(stream.data() + pos + 2);
    const uint32_t length = LoadU32(stream.data() + pos + 4);
    const size_t body = pos + kHeaderSize;
    if ((verInstance & 0xF) == kContainerVersion) {  // its children follow its header
      pos = body;
      continue;
    }
    if (length > stream.size() - body) {
      sink.Damaged("a record of " + path + " runs past its end");
      return;
    }
    pos = body + length;
    if (type != kStorageRecord) continue;
    const std::span<const uint8_t> data = stream.subspan(body, length);
    const std::string name = path + "/record@" + std::to_string(body - kHeaderSize);
    if ((verInstance >> 4) == 1) {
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
    } else {
      if (!sink.Allow(0, data.size(), data.size())) return;
      if (!sink.Give(name, std::vector<uint8_t>(data.begin(), data.end()))) return;
    }
  }
}

ReadOutcome Read(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  PartSink sink(budget, visit);
  CompoundStreams file(source);
  if (!OpenCompound(file, sink)) return sink.outcome();
  std::vector<uint8_t> stream;
  for (const CompoundStream& s : file.streams()) {
    if (BaseNameIs(s.path, kEncryptedSummary)) sink.Encrypted("the presentation is encrypted");
    if (!BaseNameIs(s.path, kDocumentStream)) continue;
    if (!ReadStreamWithin(file, s, budget, sink, stream)) break;
    ReadRecords(s.path, stream, budget, sink);
    if (sink.stopped()) break;
  }
  return sink.outcome();
}

}  // namespace

const ContainerReader kPowerPointReader{"powerpoint", IsCompoundHead, Read};

}  // namespace zurn::containers
