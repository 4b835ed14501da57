// Outlook messages (.msg): a compound file whose attachments are storages
// "__attach_version1.0_#NNNNNNNN", each holding the attached file's bytes in
// "__substg1.0_37010102" and its name in a long or short file-name stream.
// A message attached to a message is a storage of the same layout, so its
// attachments are found wherever the tree nests them.
#include <map>

#include "engine/cfb/compound_layout.h"
#include "engine/base/byte_order.h"
#include "engine/containers/compound_parts.h"
#include "engine/containers/known_readers.h"

namespace zurn::containers {
namespace {

constexpr std::string_view kAttachPrefix = "__attach_version1.0_#";
constexpr std::string_view kAttachData = "__substg1.0_37010102";
// Long name, then short name; UTF-16 (001F) before 8-bit (001E).
constexpr std::string_view kNameStreams[] = {"__substg1.0_3707001F", "__substg1.0_3707001E",
                                            "__substg1.0_3704001F", "__substg1.0_3704001E"};
constexpr uint32_t kMostNameBytes = 1024;

std::string FileNameOf(std::span<const uint8_t> bytes, bool utf16) {
  std::string name;
  if (utf16) {
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
      const uint16_t u = LoadU16(bytes.data() + k);
      if (u == 0) break;
      // Kept readable: ASCII as it is, anything else as '_'.
      name.push_back(u < 0x80 ? static_cast<char>(u) : '_');
    }
  } else {
    for (uint8_t b : bytes) {
      if (b == 0) break;
      name.push_back(b < 0x80 ? static_cast<char>(b) : '_');
    }
  }
  for (char& c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  return name;
}

ReadOutcome ReadCompound(CompoundStreams& file, ContainerBudget& budget, const InnerVisitor& visit) {
  // Most compound files are no message: no storage of theirs is named as an attachment's.
  if (!file.MayListStorageStartingWith(kAttachPrefix)) return {};
  PartSink sink(budget, visit);
  if (!OpenCompound(file, sink)) return sink.outcome();

  // The streams of each attachment storage by name.
  std::map<std::string, std::map<std::string, const CompoundStream*>> attachments;
  for (const CompoundStream& s : file.streams()) {
    // Looked at in place: most streams of most files are no attachment's.
    const std::string_view path(s.path);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) continue;
    const std::string_view parent = path.substr(0, slash);
    const size_t parentSlash = parent.rfind('/');
    if (!parent.substr(parentSlash == std::string_view::npos ? 0 : parentSlash + 1).starts_with(kAttachPrefix)) continue;
    attachments[std::string(parent)][std::string(path.substr(slash + 1))] = &s;
  }
  std::vector<uint8_t> bytes;
  for (const auto& [storage, streams] : attachments) {
    const auto data = streams.find(std::string(kAttachData));
    if (data == streams.end()) continue;
    // Only an attachment that may be a document is read in full.
    file.Read(*data->second, kRecogniseBytes, bytes);
    if (!WorthReading(bytes)) continue;
    std::string name;
    for (std::string_view candidate : kNameStreams) {
      const auto found = streams.find(std::string(candidate));
      if (found == streams.end()) continue;
      std::vector<uint8_t> nameBytes;
      file.Read(*found->second, kMostNameBytes, nameBytes);
      name = FileNameOf(nameBytes, candidate.ends_with("1F"));
      if (!name.empty()) break;
    }
    if (!ReadStreamWithin(file, *data->second, budget, sink, bytes)) break;
    if (!sink.Give(name.empty() ? storage : storage + "/" + name, std::move(bytes))) break;
  }
  return sink.outcome();
}

}  // namespace

const ContainerReader kOutlookMsgReader{"msg", StartsAsCompoundFile, ReadSource<ReadCompound>, ReadCompound};

}  // namespace zurn::containers
