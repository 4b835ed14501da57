// OLE Packager objects: a "\x01Ole10Native" stream anywhere in a compound
// file (an object of a document's ObjectPool, or the object's own file)
// holds a size, then the package: label, paths and the packaged file. Other
// objects' native data is handed over when it may be a document itself.
#include "engine/cfb/compound_layout.h"
#include "engine/base/byte_order.h"
#include "engine/containers/compound_parts.h"
#include "engine/containers/known_readers.h"
#include "engine/containers/ole1_objects.h"

namespace zurn::containers {
namespace {

constexpr char kNativeStream[] = "\x01Ole10Native";

ReadOutcome ReadCompound(CompoundStreams& file, ContainerBudget& budget, const InnerVisitor& visit) {
  PartSink sink(budget, visit);
  if (!OpenCompound(file, sink)) return sink.outcome();
  std::vector<uint8_t> stream;
  for (const CompoundStream& s : file.StreamsNamed({kNativeStream})) {
    if (!ReadStreamWithin(file, s, budget, sink, stream)) break;
    uint32_t declared = 0;
    if (!ReadU32(stream, 0, declared)) {
      sink.Damaged(s.path + " is too short");
      continue;
    }
    const std::span<const uint8_t> native =
        std::span<const uint8_t>(stream).subspan(4, std::min<size_t>(declared, stream.size() - 4));
    const std::optional<PackagedFile> packaged = ParsePackage(native);
    const std::span<const uint8_t> inner = packaged ? packaged->data : native;
    if (!WorthReading(inner.first(std::min(inner.size(), kRecogniseBytes)))) continue;
    if (!sink.Give(s.path, std::vector<uint8_t>(inner.begin(), inner.end()))) break;
  }
  return sink.outcome();
}

}  // namespace

const ContainerReader kPackagerReader{"packager", StartsAsCompoundFile, ReadSource<ReadCompound>, ReadCompound};

}  // namespace zurn::containers
