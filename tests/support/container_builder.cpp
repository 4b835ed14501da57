/*
 * Builds test inputs byte by byte. Each function returns a new buffer or string, and each length
 * field is written from the size of the parts that follow it, so one result can be nested in
 * another: a compound file inside Packager native data inside an Ole10Native stream, for example.
 * Little-endian fields come from the Append helpers and compression from zlib. The text forms wrap
 * binary parts as base64 or hex lines.
 */
#include "tests/support/container_builder.h"

#include <zlib.h>

#include <cstdlib>

#include "tests/support/compound_builder.h"
#include "tests/support/le_append.h"

namespace zurn::test {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> bytes) {
  // compressBound gives the worst-case output size, and compress2 at level 9 writes the real size
  // back into size, which the resize keeps; any zlib failure aborts the test.
  uLongf size = compressBound(bytes.size());
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, bytes.data(), bytes.size(), 9) != Z_OK) std::abort();
  out.resize(size);
  return out;
}

std::string Base64Lines(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each group of three input bytes gives four characters. A short last group is zero-filled and
  // padded with '=': one leftover byte gives two '=' and two leftover bytes give one. Empty input
  // gives an empty string.
  for (size_t k = 0; k < bytes.size(); k += 3) {
    const uint32_t b = bytes[k] << 16 | (k + 1 < bytes.size() ? bytes[k + 1] << 8 : 0) |
                       (k + 2 < bytes.size() ? bytes[k + 2] : 0);
    out.push_back(kAlphabet[b >> 18 & 63]);
    out.push_back(kAlphabet[b >> 12 & 63]);
    out.push_back(k + 1 < bytes.size() ? kAlphabet[b >> 6 & 63] : '=');
    out.push_back(k + 2 < bytes.size() ? kAlphabet[b & 63] : '=');
    // The break comes after the groups starting at 54, 111, 168 and so on, that is after every 57
    // input bytes, when the line holds 76 characters; no newline follows a shorter last line.
    if (k % 57 == 54) out.push_back('\n');
  }
  return out;
}

std::string HexLines(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t k = 0; k < bytes.size(); ++k) {
    out.push_back(kDigits[bytes[k] >> 4]);
    out.push_back(kDigits[bytes[k] & 15]);
    // CR LF after every 64 bytes, so each full line holds 128 hex digits.
    if (k % 64 == 63) out += "\r\n";
  }
  return out;
}

std::vector<uint8_t> SmallCompound(std::string_view marker) {
  CompoundBuilder b;
  b.AddStream("Macros/VBA/Module1", Bytes(marker));
  return b.Build();
}

std::vector<uint8_t> PackageNative(const std::string& label, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> v;
  Append16(v, 2);
  // The label and the made-up source path are each NUL-terminated with no length prefix, unlike
  // the temp path below.
  for (const std::string& s : {label, "C:\\docs\\" + label}) {
    v.insert(v.end(), s.begin(), s.end());
    v.push_back(0);
  }
  Append32(v, 0x00030000);
  const std::string temp = "C:\\temp\\" + label;
  // The count includes the terminating NUL: label "a.doc" gives C:\temp\a.doc, 13 characters, so
  // the field holds 14.
  Append32(v, static_cast<uint32_t>(temp.size() + 1));
  v.insert(v.end(), temp.begin(), temp.end());
  v.push_back(0);
  Append32(v, static_cast<uint32_t>(file.size()));
  v.insert(v.end(), file.begin(), file.end());
  return v;
}

std::vector<uint8_t> Ole10NativeStream(const std::vector<uint8_t>& native) {
  std::vector<uint8_t> v;
  Append32(v, static_cast<uint32_t>(native.size()));
  v.insert(v.end(), native.begin(), native.end());
  return v;
}

std::vector<uint8_t> Ole1EmbeddedObject(const std::string& className, const std::vector<uint8_t>& native) {
  std::vector<uint8_t> v;
  Append32(v, 0x00000501);
  Append32(v, 2);
  // Class, topic and item are each length-prefixed and NUL-terminated, so the two empty strings
  // each take a length of 1 and a single zero byte.
  for (const std::string& s : {className, std::string(), std::string()}) {
    Append32(v, static_cast<uint32_t>(s.size() + 1));
    v.insert(v.end(), s.begin(), s.end());
    v.push_back(0);
  }
  Append32(v, static_cast<uint32_t>(native.size()));
  v.insert(v.end(), native.begin(), native.end());
  return v;
}

std::vector<uint8_t> ActiveMimeBlob(const std::vector<uint8_t>& content, size_t payloadAt) {
  std::vector<uint8_t> blob = Bytes("ActiveMime");
  // Zero padding runs from the end of the ten-character tag up to payloadAt, and the zlib data is
  // appended right after it.
  blob.resize(payloadAt, 0);
  // Little-endian 16-bit field at 0x1E: with the default payloadAt of 0x32 (50) it holds 4.
  blob[0x1E] = static_cast<uint8_t>(payloadAt - 46);
  blob[0x1F] = static_cast<uint8_t>((payloadAt - 46) >> 8);
  const std::vector<uint8_t> packed = ZlibCompress(content);
  blob.insert(blob.end(), packed.begin(), packed.end());
  return blob;
}

void AppendPptRecord(std::vector<uint8_t>& v, uint16_t version, uint16_t instance, uint16_t type, uint32_t length) {
  // The version fills the low four bits and the instance the bits above it: version 0 with
  // instance 1 gives 0x0010.
  Append16(v, static_cast<uint16_t>(version | instance << 4));
  Append16(v, type);
  Append32(v, length);
}

std::vector<uint8_t> BofData(uint16_t version, uint16_t sheetType) {
  std::vector<uint8_t> d;
  Append16(d, version);
  Append16(d, sheetType);
  // The two fields are followed by zero padding up to 16 bytes.
  d.resize(16, 0);
  return d;
}

std::vector<uint8_t> BoundSheetData(uint32_t at, uint8_t hidden, uint8_t type, const std::string& name, bool biff8) {
  std::vector<uint8_t> d;
  Append32(d, at);
  d.push_back(hidden);
  d.push_back(type);
  // A one-byte character count. The BIFF8 form then puts one zero byte before the name's
  // characters.
  d.push_back(static_cast<uint8_t>(name.size()));
  if (biff8) d.push_back(0);
  d.insert(d.end(), name.begin(), name.end());
  return d;
}

std::string WordXml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<?mso-application progid=\"Word.Document\"?>\n"
         "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">" +
         body + "</w:wordDocument>";
}

std::string FlatOpcXml(const std::string& parts) {
  return "<?xml version=\"1.0\"?><pkg:package xmlns:pkg=\"http://schemas.microsoft.com/office/2006/xmlPackage\">" +
         parts + "</pkg:package>";
}

std::string SylkSheet(const std::vector<std::string>& formulas, bool macroSheet) {
  std::string sheet = "ID;PWXL;N;E\r\nP;PGeneral\r\nF;P0;DG0G8;E;M292\r\n";
  // Declares the sheet's bounds: one row per formula, in a single column.
  sheet += "B;Y" + std::to_string(formulas.size()) + ";X1;D0 0 " + std::to_string(formulas.size()) + " 0\r\n";
  // The two option records differ only by the ';E' field, which is present for a macro sheet.
  sheet += macroSheet ? "O;L;E;D;V0;K47;G100 0.001\r\n" : "O;L;D;V0;K47;G100 0.001\r\n";
  sheet += "NN;NAuto_Open;ER1C1\r\n";
  for (size_t row = 0; row < formulas.size(); ++row) {
    std::string formula;
    const std::string& text = formulas[row];
    for (size_t k = 0; k < text.size(); ++k) {
      if (text[k] == '\x1B') {  // an escape's bytes stand as they are
        // The ESC and its two following bytes are copied unchanged and then skipped. SylkEscaped
        // writes 0x3B, a ';', as the third byte whenever a low nibble is 0xB, and that byte must
        // not be doubled.
        formula += text.substr(k, 3);
        k += 2;
      } else {
        formula += text[k] == ';' ? std::string(";;") : std::string(1, text[k]);
      }
    }
    // Rows are numbered from 1, and every cell is in column 1.
    sheet += "C;Y" + std::to_string(row + 1) + ";X1;K0;E" + formula + "\r\n";
  }
  return sheet + "E\r\n";
}

std::string SylkEscaped(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    text += '\x1B';
    // Example: 0xA7 becomes ESC, 0x2A, 0x37.
    text += static_cast<char>(0x20 | b >> 4);
    text += static_cast<char>(0x30 | (b & 0x0F));
  }
  return text;
}

}  // namespace zurn::test
