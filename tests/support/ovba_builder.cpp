/*
 * Writes VBA projects in the published layout: dir records, a greedy compressor that turns each
 * 4096-byte chunk into flag bytes, literals and copy tokens, and module streams of cache bytes
 * followed by the compressed source. The MODULEOFFSET in the dir records and the bytes a module
 * stream puts before its source both come from SourceOffset, so they stay equal.
 */
#include "tests/support/ovba_builder.h"

#include <algorithm>

#include "engine/base/byte_order.h"
#include "tests/support/vba_builder.h"
#include "tests/support/le_append.h"

namespace zurn::test {
namespace {

constexpr size_t kChunk = 4096;

// A record is a 16-bit id, a 32-bit length and the data; an empty record is six bytes.
void Record(std::vector<uint8_t>& out, uint16_t id, std::span<const uint8_t> data) {
  Append16(out, id);
  Append32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

void RecordU32(std::vector<uint8_t>& out, uint16_t id, uint32_t value) {
  std::vector<uint8_t> data;
  Append32(data, value);
  Record(out, id, data);
}

// Each byte becomes one 16-bit unit with a zero high byte: 'A' gives 41 00.
std::vector<uint8_t> Utf16(std::string_view text) {
  std::vector<uint8_t> out;
  for (char c : text) Append16(out, static_cast<uint8_t>(c));
  return out;
}

// One chunk's token sequences: the longest earlier match inside the chunk
// becomes a copy token, anything else a literal.
std::vector<uint8_t> CompressChunk(std::span<const uint8_t> in) {
  std::vector<uint8_t> out;
  size_t pos = 0;
  while (pos < in.size()) {
    // A flag byte is reserved before each group of up to eight tokens; bit k is set when token k
    // is a copy.
    const size_t flagAt = out.size();
    out.push_back(0);
    for (int bit = 0; bit < 8 && pos < in.size(); ++bit) {
      // The offset field takes enough bits to reach back pos bytes, at least 4, and the length
      // gets the rest of 16: at pos 100, bitCount is 7 and maxLength is 511 + 3 = 514.
      unsigned bitCount = 4;
      while ((size_t{1} << bitCount) < pos) ++bitCount;
      const size_t maxLength = (size_t{0xFFFF} >> bitCount) + 3;
      size_t bestLength = 0, bestOffset = 0;
      for (size_t from = 0; from < pos; ++from) {
        size_t n = 0;
        while (pos + n < in.size() && n < maxLength && in[from + n] == in[pos + n]) ++n;
        if (n > bestLength) {
          bestLength = n;
          bestOffset = pos - from;
        }
      }
      // A copy token stores length - 3, so shorter matches stay literals.
      if (bestLength >= 3) {
        // At pos 100, offset 20 and length 5 give (19 << 9) | 2 = 0x2602.
        const auto token = static_cast<uint16_t>(((bestOffset - 1) << (16 - bitCount)) | (bestLength - 3));
        Append16(out, token);
        out[flagAt] = static_cast<uint8_t>(out[flagAt] | (1u << bit));
        pos += bestLength;
      } else {
        out.push_back(in[pos++]);
      }
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> CompressContainer(std::span<const uint8_t> data) {
  // The container opens with the byte 0x01; empty data yields only that byte. Each chunk header's
  // low 12 bits hold its size, header included, minus 3: 100 token bytes give 0xB063.
  std::vector<uint8_t> out{0x01};
  for (size_t at = 0; at < data.size(); at += kChunk) {
    const auto piece = data.subspan(at, std::min(kChunk, data.size() - at));
    std::vector<uint8_t> tokens = CompressChunk(piece);
    if (tokens.size() <= kChunk) {
      Append16(out, static_cast<uint16_t>(0xB000 | (tokens.size() + 2 - 3)));
      out.insert(out.end(), tokens.begin(), tokens.end());
    } else {
      // Compression does not pay: a raw chunk of 4096 bytes (the last one padded).
      Append16(out, static_cast<uint16_t>(0x3000 | (kChunk + 2 - 3)));
      out.insert(out.end(), piece.begin(), piece.end());
      // A raw chunk is always 4096 bytes, so a short final piece is padded with zeros.
      out.resize(out.size() + kChunk - piece.size(), 0);
    }
  }
  return out;
}

std::vector<uint8_t> BuildDirRecords(const std::vector<PublishedModule>& modules) {
  std::vector<uint8_t> d;
  RecordU32(d, 0x0001, 1);           // PROJECTSYSKIND: 32-bit Windows
  RecordU32(d, 0x0002, 0x0409);      // PROJECTLCID
  RecordU32(d, 0x0014, 0x0409);      // PROJECTLCIDINVOKE
  Record(d, 0x0003, std::vector<uint8_t>{0xE4, 0x04});  // PROJECTCODEPAGE 1252
  Record(d, 0x0004, Text("VBAProject"));
  Record(d, 0x0005, {});             // PROJECTDOCSTRING
  Record(d, 0x0040, {});
  Record(d, 0x0006, {});             // PROJECTHELPFILEPATH
  Record(d, 0x003D, {});
  RecordU32(d, 0x0007, 0);           // PROJECTHELPCONTEXT
  RecordU32(d, 0x0008, 0);           // PROJECTLIBFLAGS
  // PROJECTVERSION: Size says 4, yet a 32-bit major and a 16-bit minor follow.
  Append16(d, 0x0009);
  Append32(d, 4);
  Append32(d, 0x5A3B1D2C);
  Append16(d, 0x0011);
  Record(d, 0x000C, {});             // PROJECTCONSTANTS
  Record(d, 0x003C, {});
  // A registered reference, as every project has one to the standard library.
  Record(d, 0x0016, Text("stdole"));
  Record(d, 0x003E, Utf16("stdole"));
  std::vector<uint8_t> registered;
  const auto libid = Text("*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE Automation");
  Append32(registered, static_cast<uint32_t>(libid.size()));
  registered.insert(registered.end(), libid.begin(), libid.end());
  Append32(registered, 0);
  Append16(registered, 0);
  Record(d, 0x000D, registered);
  // Only the count's low byte is stored; the records below are written for every module.
  Record(d, 0x000F, std::vector<uint8_t>{static_cast<uint8_t>(modules.size()), 0});  // PROJECTMODULES
  Record(d, 0x0013, std::vector<uint8_t>{0xFF, 0xFF});                               // PROJECTCOOKIE
  for (const PublishedModule& m : modules) {
    Record(d, 0x0019, Text(m.name));      // MODULENAME
    Record(d, 0x0047, Utf16(m.name));     // MODULENAMEUNICODE
    Record(d, 0x001A, Text(m.name));      // MODULESTREAMNAME
    Record(d, 0x0032, Utf16(m.name));
    Record(d, 0x001C, {});                // MODULEDOCSTRING
    Record(d, 0x0048, {});
    RecordU32(d, 0x0031, m.SourceOffset());   // MODULEOFFSET
    RecordU32(d, 0x001E, 0);              // MODULEHELPCONTEXT
    Record(d, 0x002C, std::vector<uint8_t>{0xFF, 0xFF});  // MODULECOOKIE
    Record(d, m.procedural ? 0x0021 : 0x0022, {});        // MODULETYPE
    Record(d, 0x002B, {});                // terminator
  }
  Record(d, 0x0010, {});
  return d;
}

std::vector<uint8_t> BuildPublishedModuleStream(const PublishedModule& module) {
  // An explicit cache replaces the filler of cacheBytes bytes.
  std::vector<uint8_t> bytes = module.cache.empty() ? FillerBytes(module.cacheBytes, 7) : module.cache;
  const auto compressed = CompressContainer(module.source);
  bytes.insert(bytes.end(), compressed.begin(), compressed.end());
  return bytes;
}

void AddPublishedProject(CompoundBuilder& builder, const std::string& root,
                         const std::vector<PublishedModule>& modules) {
  builder.AddStorage(root);
  builder.AddStorage(root + "/VBA");
  builder.AddStream(root + "/VBA/dir", CompressContainer(BuildDirRecords(modules)));
  builder.AddStream(root + "/VBA/_VBA_PROJECT", {0xCC, 0x61, 0xFF, 0xFF, 0x00, 0x00, 0x00});
  for (const PublishedModule& m : modules) {
    builder.AddStream(root + "/VBA/" + m.name, BuildPublishedModuleStream(m), m.placement);
  }
  builder.AddStream(root + "/PROJECT", Text("ID=\"{00000000-0000-0000-0000-000000000000}\"\r\n"));
}

}  // namespace zurn::test
