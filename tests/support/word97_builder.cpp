/*
 * Builds Word 97-style test documents and packs them with CompoundBuilder. A command table of
 * 24-byte descriptors and a UTF-16 macro names table is placed at fcCmds inside a table stream. A
 * "WordDocument" stream carries a FIB that points at that table, and a "Macros" VBA project is
 * added beside them. BuildWord97Document returns the file and its layout so tests can find FIB
 * bytes wherever the stream lies. OpenWord97 opens such a file and fills the context fields the
 * document check would.
 */
#include "tests/support/word97_builder.h"

#include <algorithm>

#include "engine/base/byte_order.h"
#include "tests/support/le_append.h"

namespace zurn::test {
namespace {

constexpr uint32_t kDescriptorSize = 24;

void Append(std::vector<uint8_t>& v, const std::vector<uint8_t>& more) {
  v.insert(v.end(), more.begin(), more.end());
}

}  // namespace

// Per name: the id, a character count, one 16-bit unit per character (the byte zero-extended) and
// a zero word; e.g. id 7 "AB" gives 07 00 02 00 41 00 42 00 00 00.
std::vector<uint8_t> BuildMacroNamesTable(const std::vector<MacroName>& names) {
  std::vector<uint8_t> v{0x11};
  Append16(v, static_cast<uint16_t>(names.size()));
  for (const auto& n : names) {
    Append16(v, n.id);
    Append16(v, static_cast<uint16_t>(n.name.size()));
    for (char c : n.name) Append16(v, static_cast<uint8_t>(c));
    Append16(v, 0);
  }
  return v;
}

BuiltCommandTable BuildCommandTable(const CommandTable& t) {
  BuiltCommandTable built;
  auto& v = built.bytes;
  v = {0xFF, t.kind};
  Append(v, t.before);
  // Points at the descriptor count word, which is followed by a zero word before descriptor 0.
  built.descriptorsOffset = static_cast<uint32_t>(v.size());
  Append16(v, static_cast<uint16_t>(t.descriptorIds.size()));
  Append16(v, 0);
  for (size_t i = 0; i < t.descriptorIds.size(); ++i) {
    std::vector<uint8_t> d(kDescriptorSize, 0);
    d[0] = 0x56;
    StoreU16(d.data() + 2, t.descriptorIds[i]);
    d[4] = static_cast<uint8_t>(0xD0 + i);
    Append(v, d);
  }
  Append(v, t.between);
  built.namesOffset = static_cast<uint32_t>(v.size());
  Append(v, BuildMacroNamesTable(t.names));
  Append(v, t.after);
  return built;
}

uint64_t BuiltWord97::FibOffset() const {
  // A plain sector offset is right only for a stream in regular sectors; FibByteOffset goes
  // through the layout and so also covers the mini-stream.
  return CompoundLayout::SectorOffset(layout.Entry("WordDocument").start);
}

uint64_t BuiltWord97::FibByteOffset(uint32_t field) const {
  return layout.StreamByteOffset(layout.Entry("WordDocument"), field);
}

BuiltWord97 BuildWord97Document(const Word97Document& d) {
  BuiltWord97 built;
  built.table = BuildCommandTable(d.table);
  built.fcCmds = d.fcCmds;
  built.lcbCmds = static_cast<uint32_t>(built.table.bytes.size());
  // Two bytes past the table's end, so fcPlcmcr lands on the 01 00 pair of the four bytes appended
  // after the table.
  built.fcPlcmcr = d.fcCmds + built.lcbCmds + 2;

  // The table stream: zeros before the command table, a small plcmcr after it,
  // padded into regular sectors or kept below the mini-stream cutoff.
  std::vector<uint8_t> tableStream(d.fcCmds, 0);
  Append(tableStream, built.table.bytes);
  Append(tableStream, {0x00, 0x00, 0x01, 0x00});
  // A floor of 1000 bytes keeps a small table stream below the mini-stream cutoff, while 5000
  // pushes it past into regular sectors; both add at least 40 zero bytes after the plcmcr.
  if (d.tableInMini) {
    tableStream.resize(std::max<size_t>(tableStream.size() + 40, 1000), 0);
  } else {
    tableStream.resize(std::max<size_t>(tableStream.size() + 40, 5000), 0);
  }

  // 1024 bytes stays small enough for the mini-stream, and 4608 is large enough for regular
  // sectors.
  std::vector<uint8_t> wordDocument(d.wordDocInMini ? 1024 : 4608, 0);
  StoreU16(wordDocument.data(), 0xA5EC);
  wordDocument[kFibFlags] = d.dot ? 0x01 : 0x00;
  wordDocument[kFibFlags2] = d.encrypted ? 0x01 : 0x00;
  StoreU32(wordDocument.data() + kFib97FcCmds, built.fcCmds);
  StoreU32(wordDocument.data() + kFib97LcbCmds, built.lcbCmds);
  StoreU32(wordDocument.data() + kFib97FcPlcmcr, built.fcPlcmcr);

  CompoundBuilder b;
  b.SetScatteredChains(d.scattered);
  b.AddStream("WordDocument", wordDocument, d.wordDocInMini ? Placement::Auto : Placement::Regular);
  b.AddStream(d.tableName, tableStream);
  // A non-empty published list replaces the module list entirely.
  if (d.published.empty()) {
    AddVbaProject(b, "Macros", d.modules);
  } else {
    AddPublishedProject(b, "Macros", d.published);
  }
  b.AddStream("\x05SummaryInformation", std::vector<uint8_t>(200, 0));
  built.file = b.Build();
  built.layout = b.layout();
  return built;
}

bool OpenWord97(OpenedDocument& doc, const BuiltWord97& built) {
  if (!doc.Open()) return false;
  doc.ctx.wordDocStart = built.layout.Entry("WordDocument").start;
  doc.ctx.wordDocInMini = built.layout.Entry("WordDocument").inMini ? 1 : 0;
  doc.ctx.isWord97 = 1;
  doc.ctx.fcCmds = built.fcCmds;
  doc.ctx.lcbCmds = static_cast<int32_t>(built.lcbCmds);
  return true;
}

Word97Document ThreeMacroDocument(std::span<const uint8_t> signature, bool tableInMini, bool scattered,
                                  bool dot) {
  Word97Document d;
  d.tableInMini = tableInMini;
  d.scattered = scattered;
  d.dot = dot;
  d.table.descriptorIds = {7, 8, 9};
  d.table.names = {{7, "Project.MODULE1.AutoOpen"},
                   {8, "Project.MODULE2.FileSave"},
                   {9, "Project.MODULE3.Three"}};
  for (int m = 1; m <= 3; ++m) {
    std::vector<uint8_t> tail = FillerBytes(400, 3);
    // An empty signature copies nothing, so all three modules are then filler only.
    if (m == 2) std::copy(signature.begin(), signature.end(), tail.begin() + 10);
    d.modules.push_back({"MODULE" + std::to_string(m), BuildVbaModuleStream(tail).bytes});
  }
  return d;
}

}  // namespace zurn::test
