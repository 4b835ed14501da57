/*
 * Decodes OLE 1.0 framings in place: ParseOle1Object yields an embedded object's class name and
 * native data, and ParsePackage splits a Packager's native data into a label and a file.
 * FindCompoundSignature locates a compound file inside damaged data. Returned spans point into the
 * caller's buffer and live only as long as it does.
 */
#include "engine/containers/ole1_objects.h"

#include <algorithm>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_layout.h"

namespace zurn::containers {
namespace {

constexpr uint32_t kEmbedded = 2;
constexpr uint32_t kMostStringBytes = 1u << 16;  // far beyond any class, topic or path name
constexpr uint16_t kPackageEmbedsFile = 3;

// A string with a 32-bit length before it (the length counts the terminator).
bool ReadPrefixedString(std::span<const uint8_t> bytes, size_t& pos, std::string& out) {
  uint32_t length = 0;
  // The bound stops a huge declared length before FitsIn checks it against the bytes left; e.g.
  // length 8 holding "Package\0" yields "Package" and moves pos on by 12.
  if (!ReadU32(bytes, pos, length) || length > kMostStringBytes || !FitsIn(bytes, pos + 4, length)) return false;
  pos += 4;
  const auto* begin = reinterpret_cast<const char*>(bytes.data() + pos);
  // Stops at the first zero inside the length, so bytes after an early terminator are passed over,
  // not kept.
  out.assign(begin, std::find(begin, begin + length, '\0'));
  pos += length;
  return true;
}

// A zero-terminated string; false when no terminator comes before the end.
bool ReadTerminated(std::span<const uint8_t> bytes, size_t& pos, std::string& out) {
  if (pos > bytes.size()) return false;
  const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end(), uint8_t{0});
  if (end == bytes.end()) return false;
  out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), end);
  pos = static_cast<size_t>(end - bytes.begin()) + 1;
  return true;
}

}  // namespace

std::optional<Ole1Object> ParseOle1Object(std::span<const uint8_t> bytes) {
  uint32_t formatId = 0;
  // The first four bytes are not looked at; only format 2 goes on.
  if (!ReadU32(bytes, 4, formatId) || formatId != kEmbedded) return std::nullopt;
  size_t pos = 8;
  Ole1Object object;
  std::string topic, item;
  if (!ReadPrefixedString(bytes, pos, object.className) || !ReadPrefixedString(bytes, pos, topic) ||
      !ReadPrefixedString(bytes, pos, item)) {
    return std::nullopt;
  }
  uint32_t size = 0;
  if (!ReadU32(bytes, pos, size)) return std::nullopt;
  pos += 4;
  // ReadU32 succeeded at pos, so pos is at most the size here and the subtraction cannot wrap;
  // e.g. size 100 with 60 bytes left keeps 60 and sets cut.
  object.nativeData = bytes.subspan(pos, std::min<size_t>(size, bytes.size() - pos));
  object.cut = object.nativeData.size() < size;
  return object;
}

std::optional<PackagedFile> ParsePackage(std::span<const uint8_t> native) {
  uint16_t type = 0;
  if (!ReadU16(native, 0, type) || type != 2) return std::nullopt;
  size_t pos = 2;
  PackagedFile file;
  std::string sourcePath, tempPath;
  if (!ReadTerminated(native, pos, file.label) || !ReadTerminated(native, pos, sourcePath)) return std::nullopt;
  uint16_t kind = 0;
  // The two bytes after the source path are passed over; only the kind that embeds a file goes on.
  if (!ReadU16(native, pos + 2, kind) || kind != kPackageEmbedsFile) return std::nullopt;
  pos += 4;
  if (!ReadPrefixedString(native, pos, tempPath)) return std::nullopt;
  uint32_t size = 0;
  if (!ReadU32(native, pos, size)) return std::nullopt;
  pos += 4;
  file.data = native.subspan(pos, std::min<size_t>(size, native.size() - pos));
  // An empty label falls back to the path's last part: "C:\docs\a.doc" gives "a.doc", and with no
  // separator npos+1 wraps to 0, keeping the whole path.
  if (file.label.empty()) file.label = sourcePath.substr(sourcePath.find_last_of("\\/") + 1);
  return file;
}

size_t FindCompoundSignature(std::span<const uint8_t> bytes) {
  const auto at = std::search(bytes.begin(), bytes.end(), kCompoundSignature.begin(), kCompoundSignature.end());
  return at == bytes.end() ? std::string::npos : static_cast<size_t>(at - bytes.begin());
}

}  // namespace zurn::containers
