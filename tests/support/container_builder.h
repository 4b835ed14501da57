#pragma once
// Small containers for tests and fuzz seeds, written field by field: zlib
// and base64 and hex text, OLE 1.0 objects and Packager packages, ActiveMime
// blobs, PowerPoint and BIFF record fields, the XML, RTF and SYLK forms around them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zurn::test {

std::vector<uint8_t> Bytes(std::string_view text);
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> bytes);
std::string Base64Lines(std::span<const uint8_t> bytes);  // broken into lines as the XML forms do
std::string HexLines(std::span<const uint8_t> bytes);     // as RTF's \objdata holds it

// A small compound file with one VBA-like stream holding `marker`.
std::vector<uint8_t> SmallCompound(std::string_view marker);

// Packager native data: type 2, label, source path, 0x00030000, temp path, size, file.
std::vector<uint8_t> PackageNative(const std::string& label, const std::vector<uint8_t>& file);
// A "\x01Ole10Native" stream: the native data's size, then the data.
std::vector<uint8_t> Ole10NativeStream(const std::vector<uint8_t>& native);
// An OLE 1.0 EmbeddedObject: version, format 2, class, topic, item, native data.
std::vector<uint8_t> Ole1EmbeddedObject(const std::string& className, const std::vector<uint8_t>& native);

// An ActiveMime blob: the zlib data at `payloadAt`, named by the 16-bit field at 0x1E (plus 46).
std::vector<uint8_t> ActiveMimeBlob(const std::vector<uint8_t>& content, size_t payloadAt = 0x32);

// A PowerPoint record header: version and instance, type, length.
void AppendPptRecord(std::vector<uint8_t>& v, uint16_t version, uint16_t instance, uint16_t type, uint32_t length);

// BIFF record data: a BOF's and a BoundSheet8's.
std::vector<uint8_t> BofData(uint16_t version, uint16_t sheetType);
std::vector<uint8_t> BoundSheetData(uint32_t at, uint8_t hidden, uint8_t type, const std::string& name, bool biff8);

// The XML forms around their parts.
std::string WordXml(const std::string& body);
std::string FlatOpcXml(const std::string& parts);

// A SYLK sheet as Excel writes it (CR LF records), one cell per formula in
// column 1 with each ';' doubled (but those of escapes), an Auto_Open name on the first cell, and
// the options record that makes it a macro sheet unless `macroSheet` is false.
std::string SylkSheet(const std::vector<std::string>& formulas, bool macroSheet = true);
// Bytes written as SYLK escapes: ESC, 0x20 + high nibble, 0x30 + low nibble each.
std::string SylkEscaped(std::span<const uint8_t> bytes);

}  // namespace zurn::test
