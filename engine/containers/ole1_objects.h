#pragma once
// OLE 1.0 framings of embedded objects: the EmbeddedObject of RTF's \objdata
// (ObjectHeader, class name, native data) and the Packager's native data
// (label, paths, the packaged file) that a "\x01Ole10Native" stream holds too.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zurn::containers {

struct Ole1Object {
  std::string className;               // "Package", "Word.Document.8", ...
  std::span<const uint8_t> nativeData;  // the object's own bytes (a compound file, a package)
  bool cut = false;                     // the native data size points past the end
};

// The embedded object at the start of `bytes`, or nothing when the framing
// is not one (a linked object has no native data either). A native data size
// past the end keeps the bytes there are.
std::optional<Ole1Object> ParseOle1Object(std::span<const uint8_t> bytes);

struct PackagedFile {
  std::string label;              // the name shown for the object, usually the file's name
  std::span<const uint8_t> data;  // the file itself
};

// The file a Packager object embeds (its native data, after any size
// prefix), or nothing when it links to a file or is no package.
std::optional<PackagedFile> ParsePackage(std::span<const uint8_t> native);

// Where a compound file's signature first occurs in `bytes`, or npos.
size_t FindCompoundSignature(std::span<const uint8_t> bytes);

}  // namespace zurn::containers
