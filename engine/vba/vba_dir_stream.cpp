/*
 * Reads the dir stream's records one after another, each an Id and a Size followed by Size bytes,
 * except that PROJECTVERSION is taken as 6 bytes whatever its Size says. A MODULENAME opens an
 * entry that the module's own records fill in, and Close moves it to the list at MODULETERMINATOR,
 * at the next MODULENAME, at the dir terminator or when the bytes run out. Records with other Ids
 * are skipped by their size.
 */
#include "engine/vba/vba_dir_stream.h"

#include "engine/base/byte_order.h"

namespace zurn {
namespace {

// Record identifiers of [MS-OVBA] 2.3.4.2.
constexpr uint16_t kProjectVersion = 0x0009;   // 2.3.4.2.1.11: Size is 4, yet 6 bytes follow it
constexpr uint16_t kDirTerminator = 0x0010;    // 2.3.4.2: end of the dir stream
constexpr uint16_t kModuleName = 0x0019;       // 2.3.4.2.3.2.1: opens a MODULE record
constexpr uint16_t kModuleStreamName = 0x001A; // 2.3.4.2.3.2.3
constexpr uint16_t kStreamNameUnicode = 0x0032;
constexpr uint16_t kModuleTypeProcedural = 0x0021;  // 2.3.4.2.3.2.8
constexpr uint16_t kModuleTypeOther = 0x0022;
constexpr uint16_t kModuleOffset = 0x0031;     // 2.3.4.2.3.2.5
constexpr uint16_t kModuleTerminator = 0x002B;

constexpr size_t kRecordHeader = 6;  // Id (2 bytes) and Size (4 bytes)
constexpr size_t kProjectVersionData = 6;

// The entry is reset whether or not it is kept, so fields of one module never carry into the next;
// a module lacking an offset or both stream names is dropped.
void Close(VbaModuleEntry& open, bool& inModule, std::vector<VbaModuleEntry>& modules) {
  if (inModule && open.hasOffset && (!open.streamName.empty() || !open.streamNameUnicode.empty())) {
    modules.push_back(std::move(open));
  }
  open = VbaModuleEntry{};
  inModule = false;
}

}  // namespace

DirParseStatus ParseDirStream(std::span<const uint8_t> dir, std::vector<VbaModuleEntry>& modules) {
  modules.clear();
  VbaModuleEntry open;
  bool inModule = false;
  size_t pos = 0;
  while (pos < dir.size()) {
    uint16_t id;
    uint32_t size;
    // A header cut off by the end of the bytes ends the walk, and the result is Truncated.
    if (!ReadU16(dir, pos, id) || !ReadU32(dir, pos + 2, size)) break;
    const size_t dataLength = id == kProjectVersion ? kProjectVersionData : size;
    const size_t data = pos + kRecordHeader;
    if (!FitsIn(dir, data, dataLength)) break;
    const std::span<const uint8_t> bytes = dir.subspan(data, dataLength);
    pos = data + dataLength;

    switch (id) {
      case kModuleName:
        Close(open, inModule, modules);
        inModule = true;
        break;
      case kModuleStreamName:
        if (inModule) open.streamName.assign(bytes.begin(), bytes.end());
        break;
      case kStreamNameUnicode:
        if (inModule) {
          open.streamNameUnicode.clear();
          // Pairs of bytes become UTF-16 units: with 5 data bytes, k takes 0 and 2, and the fifth
          // byte is dropped.
          for (size_t k = 0; k + 1 < bytes.size(); k += 2) open.streamNameUnicode.push_back(LoadU16(&bytes[k]));
        }
        break;
      case kModuleOffset:
        // A MODULEOFFSET shorter than 4 bytes is ignored, leaving hasOffset false unless an
        // earlier record set it.
        if (inModule && bytes.size() >= 4) {
          open.sourceOffset = LoadU32(bytes.data());
          open.hasOffset = true;
        }
        break;
      case kModuleTypeProcedural:
        if (inModule) open.kind = VbaModuleKind::Procedural;
        break;
      case kModuleTypeOther:
        if (inModule) open.kind = VbaModuleKind::DocumentOrClass;
        break;
      case kModuleTerminator:
        Close(open, inModule, modules);
        break;
      case kDirTerminator:
        Close(open, inModule, modules);
        return DirParseStatus::Complete;
      default:
        break;
    }
  }
  // Cut short: a module whose own records were all read still counts.
  Close(open, inModule, modules);
  return DirParseStatus::Truncated;
}

}  // namespace zurn
