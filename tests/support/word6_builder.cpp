/*
 * Builds a Word 6/95-style "WordDocument" stream in memory and wraps it in a compound file. The
 * stream holds a zeroed 512-byte FIB, the macro texts (XORed with each macro's key), the command
 * table and 16 filler bytes for the following table. The FIB's command-table and plcmcr pointers
 * are patched in afterwards. BuildCommandTable needs the text offsets, so the texts are laid out
 * before the table is built. The result records where each piece landed, and SetCheckedFields
 * copies those positions into a ScanContext.
 */
#include "tests/support/word6_builder.h"

#include <cstdio>
#include <cstdlib>

#include "engine/base/byte_order.h"
#include "tests/support/le_append.h"

namespace zurn::test {
namespace {

constexpr uint32_t kFibSize = 512;
// The stream-size cutoff BuildWord6 checks: a stream meant for the mini-stream must stay below it,
// and a regular one is padded past it.
constexpr uint32_t kMiniCutoff = 4096;

// Layout: 0x10, then a length word (preceded by 0xFFFF when extended), then per string a count and
// its characters. Characters are one byte each, or one 16-bit unit when extended, and each string
// ends with two zero bytes. The length covers the body plus 2, or plus 4 when extended; e.g. one
// plain string "ab": body 1+2+2 = 5, length 7.
std::vector<uint8_t> StringTable(const Word6Document& d) {
  std::vector<uint8_t> body;
  for (const auto& s : d.strings) {
    if (d.extendedStrings) {
      Append16(body, static_cast<uint16_t>(s.size()));
      for (char c : s) Append16(body, static_cast<uint8_t>(c));
    } else {
      body.push_back(static_cast<uint8_t>(s.size()));
      body.insert(body.end(), s.begin(), s.end());
    }
    Append16(body, 0);  // the two bytes after every string
  }
  std::vector<uint8_t> t{0x10};
  if (d.extendedStrings) {
    Append16(t, 0xFFFF);
    Append16(t, static_cast<uint16_t>(body.size() + 4));
  } else {
    Append16(t, static_cast<uint16_t>(body.size() + 2));
  }
  t.insert(t.end(), body.begin(), body.end());
  return t;
}

// Layout: 0x11 and a count word, then per macro a 1-based name id, a length byte, the name bytes
// and a zero byte. The ids match the 1-based ids that BuildCommandTable writes into each entry.
std::vector<uint8_t> NameTable(const Word6Document& d) {
  std::vector<uint8_t> t{0x11};
  Append16(t, static_cast<uint16_t>(d.macros.size()));
  for (size_t i = 0; i < d.macros.size(); ++i) {
    const auto& name = d.macros[i].name;
    Append16(t, static_cast<uint16_t>(i + 1));  // name id
    t.push_back(static_cast<uint8_t>(name.size()));
    t.insert(t.end(), name.begin(), name.end());
    t.push_back(0);
  }
  return t;
}

}  // namespace

// With rawTable set, its bytes come back unchanged and firstEntry is not written. Otherwise the
// table is 0xFF, kind, the extra records (kinds other than 1), a count word and one 24-byte entry
// per macro, each starting 0x55 and key. The string and name tables and tableTail follow.
std::vector<uint8_t> BuildCommandTable(const Word6Document& d, const std::vector<uint32_t>& textOffsets,
                                       uint32_t* firstEntry) {
  if (d.rawTable) return *d.rawTable;
  std::vector<uint8_t> t{0xFF, d.kind};
  if (d.kind != 1) t.insert(t.end(), d.recordsBefore.begin(), d.recordsBefore.end());
  Append16(t, d.countField.value_or(static_cast<uint16_t>(d.macros.size())));
  // Offset of entry 0 within the table; e.g. 4 for kind 1 (0xFF, kind and the two count bytes).
  if (firstEntry) *firstEntry = static_cast<uint32_t>(t.size());
  for (size_t i = 0; i < d.macros.size(); ++i) {
    const auto& m = d.macros[i];
    t.push_back(0x55);
    t.push_back(m.key);
    Append16(t, static_cast<uint16_t>(i + 1));
    Append16(t, m.string1);
    Append16(t, m.string2);
    Append32(t, 0);
    Append32(t, m.lengthField.value_or(static_cast<uint32_t>(m.text.size())));
    Append32(t, 0);
    // A macro with no matching text offset gets 0 unless offsetField is set; BuildWord6 passes one
    // offset per macro.
    Append32(t, m.offsetField.value_or(i < textOffsets.size() ? textOffsets[i] : 0));
  }
  if (d.withStringTable) {
    const auto s = StringTable(d);
    t.insert(t.end(), s.begin(), s.end());
  }
  if (d.withNameTable) {
    const auto n = NameTable(d);
    t.insert(t.end(), n.begin(), n.end());
  }
  t.insert(t.end(), d.tableTail.begin(), d.tableTail.end());
  return t;
}

std::vector<uint8_t> Word6Built::StreamIn(const std::vector<uint8_t>& bytes) const {
  std::vector<uint8_t> s(stream.size());
  // Each byte is read through the layout, so this works whether the stream lies in regular sectors
  // or the mini-stream; at() throws if the file is shorter than the layout says.
  for (uint32_t i = 0; i < s.size(); ++i) s[i] = bytes.at(StreamFileOffset(i));
  return s;
}

Word6Built BuildWord6(const Word6Document& d) {
  Word6Built built;
  std::vector<uint8_t> s(kFibSize, 0);
  StoreU16(s.data(), d.ident);
  s[kFibFlags] = static_cast<uint8_t>(d.dot ? 1 : 0);
  s[kFibFlags + 1] = static_cast<uint8_t>(d.encrypted ? 1 : 0);

  for (const auto& m : d.macros) {
    built.textOffsets.push_back(static_cast<uint32_t>(s.size()));
    // A key of 0 stores the text unchanged.
    for (uint8_t b : m.text) s.push_back(m.key ? static_cast<uint8_t>(b ^ m.key) : b);
  }
  const auto table = BuildCommandTable(d, built.textOffsets, &built.firstEntry);
  built.fcCmds = static_cast<uint32_t>(s.size());
  built.lcbCmds = static_cast<uint32_t>(table.size());
  s.insert(s.end(), table.begin(), table.end());
  // The table that follows the command table: recognisable filler.
  built.fcPlcmcr = static_cast<uint32_t>(s.size());
  s.insert(s.end(), 16, 0xEE);

  // The two FIB kinds keep fcCmds and fcPlcmcr at different offsets; lcbCmds is written 4 bytes
  // after fcCmds in both.
  const uint32_t cmds = d.word97Fib ? kFib97FcCmds : kFib6FcCmds;
  const uint32_t plcmcr = d.word97Fib ? kFib97FcPlcmcr : kFib6FcPlcmcr;
  StoreU32(s.data() + cmds, built.fcCmds);
  StoreU32(s.data() + cmds + 4, built.lcbCmds);
  StoreU32(s.data() + plcmcr, built.fcPlcmcr);

  // A mini-stream document that reaches the cutoff aborts the test binary. A regular one below it
  // is padded with zeros to cutoff+100 bytes so it lands in regular sectors.
  if (d.inMini) {
    if (s.size() >= kMiniCutoff) {
      std::fprintf(stderr, "word6 builder: %zu bytes do not fit the mini-stream\n", s.size());
      std::abort();
    }
  } else if (s.size() < kMiniCutoff) {
    s.resize(kMiniCutoff + 100, 0);
  }
  built.stream = s;

  CompoundBuilder b;
  // CompObj and SummaryInformation hold filler bytes only.
  b.AddStream("\x01" "CompObj", std::vector<uint8_t>(80, 0x33));
  b.AddStream("WordDocument", s, d.inMini ? Placement::Auto : Placement::Regular);
  for (const auto& storage : d.extraStorages) b.AddStorage(storage);
  b.AddStream("\x05SummaryInformation", std::vector<uint8_t>(200, 0x44));
  built.file = b.Build();
  built.layout = b.layout();
  return built;
}

// Takes the positions from the built layout rather than from running the document check.
void SetCheckedFields(ScanContext& ctx, const Word6Built& built, bool word97) {
  const auto& wd = built.WordDocument();
  ctx.wordDocStart = wd.start;
  ctx.wordDocInMini = wd.inMini ? 1 : 0;
  ctx.fcCmds = built.fcCmds;
  ctx.lcbCmds = static_cast<int32_t>(built.lcbCmds);
  ctx.isWord97 = word97 ? 1 : 0;
  ctx.hasVbaOrWorkbook = 0;
}

}  // namespace zurn::test
