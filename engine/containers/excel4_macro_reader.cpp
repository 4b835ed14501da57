// Excel 4.0 (XLM) macro sheets of BIFF8 ("Workbook") and BIFF5 ("Book")
// workbooks. The globals substream's BoundSheet records (0x0085) give each
// sheet's type and the stream position of its BOF; a macro sheet's records,
// from that BOF to its matching EOF, are handed over as macro code named
// after the sheet, hidden or not.
#include <set>

#include "engine/cfb/compound_layout.h"
#include "engine/base/byte_order.h"
#include "engine/containers/compound_parts.h"
#include "engine/containers/known_readers.h"

namespace zurn::containers {
namespace {

constexpr char kBiff8Stream[] = "Workbook";
constexpr char kBiff5Stream[] = "Book";
constexpr uint16_t kBof = 0x0809;
constexpr uint16_t kEof = 0x000A;
constexpr uint16_t kBoundSheet = 0x0085;
constexpr uint16_t kFilePass = 0x002F;
constexpr uint16_t kBiff8 = 0x0600;
constexpr uint8_t kMacroSheet = 0x01;
constexpr uint16_t kBofMacroSheet = 0x0040;  // the BOF's own sheet type
constexpr size_t kHeaderSize = 4;

struct Sheet {
  uint32_t bofAt = 0;
  uint8_t type = 0;
  std::string name;
};

std::string SheetName(std::span<const uint8_t> data, bool biff8) {
  if (data.size() < 7) return {};
  const size_t count = data[6];
  std::string name;
  const bool wide = biff8 && data.size() > 7 && (data[7] & 1) != 0;
  size_t pos = biff8 ? 8 : 7;
  for (size_t k = 0; k < count && pos + (wide ? 2 : 1) <= data.size(); ++k) {
    const uint16_t unit = wide ? LoadU16(data.data() + pos) : data[pos];
    pos += wide ? 2 : 1;
    name.push_back(unit >= 0x20 && unit < 0x7F && unit != '/' ? static_cast<char>(unit) : '_');
  }
  return name;
}

// Whether a BOF record at `at` says its substream is a macro sheet.
bool IsMacroBof(StreamWindow& stream, uint64_t at) {
  const std::span<const uint8_t> bof = stream.At(at, 8);
  return bof.size() == 8 && LoadU16(bof.data()) == kBof && LoadU16(bof.data() + 2) >= 4 &&
         LoadU16(bof.data() + 6) == kBofMacroSheet;
}

// The records from `at` (a BOF) to its matching EOF; the end offset, or 0
// when the stream ends first (or `at` holds no BOF). Walked only for macro
// sheets, whose bytes the budget then counts, so the walks stay bounded.
uint64_t SubstreamEnd(StreamWindow& stream, uint64_t at) {
  uint64_t pos = at;
  int depth = 0;
  while (pos + kHeaderSize <= stream.size()) {
    const std::span<const uint8_t> header = stream.At(pos, kHeaderSize);
    if (header.size() < kHeaderSize) return 0;
    const uint16_t type = LoadU16(header.data());
    const uint16_t length = LoadU16(header.data() + 2);
    if (pos == at && type != kBof) return 0;
    pos += kHeaderSize + length;
    if (pos > stream.size()) return 0;
    if (type == kBof) ++depth;
    if (type == kEof && --depth == 0) return pos;
  }
  return 0;
}

// The stream is walked through a window: a large workbook costs one pass
// over its globals, and only its macro sheets are held in memory.
void ReadWorkbook(StreamWindow& stream, const std::string& path, PartSink& sink) {
  // The globals substream: its BOF says BIFF8 or BIFF5; its BoundSheets list the sheets.
  // A stream without that BOF is no workbook Excel opens: it lists no sheet,
  // so no macro sheet of it can run, and the document check's verdict on
  // the file stands.
  const std::span<const uint8_t> bof = stream.At(0, 8);
  if (bof.size() < 8 || LoadU16(bof.data()) != kBof) return;
  const bool biff8 = LoadU16(bof.data() + 4) == kBiff8;
  std::vector<Sheet> sheets;
  uint64_t pos = 0;
  while (pos + kHeaderSize <= stream.size()) {
    const std::span<const uint8_t> header = stream.At(pos, kHeaderSize);
    if (header.size() < kHeaderSize) break;
    const uint16_t type = LoadU16(header.data());
    const uint16_t length = LoadU16(header.data() + 2);
    if (type == kEof) break;
    if (type == kFilePass) sink.Encrypted("the workbook is encrypted");
    if (type == kBoundSheet) {
      const std::span<const uint8_t> data = stream.At(pos + kHeaderSize, length);
      if (data.size() >= 6) sheets.push_back({LoadU32(data.data()), data[5], SheetName(data, biff8)});
    }
    pos += kHeaderSize + length;
  }
  std::set<uint32_t> taken;  // two BoundSheets naming one substream give it once
  for (const Sheet& sheet : sheets) {
    if (!taken.insert(sheet.bofAt).second) continue;
    if (sheet.type != kMacroSheet && !IsMacroBof(stream, sheet.bofAt)) continue;
    const std::string name = path + "/" + (sheet.name.empty() ? "sheet@" + std::to_string(sheet.bofAt) : sheet.name);
    if (sheet.bofAt >= stream.size()) {
      sink.Damaged("the macro sheet " + name + " lies past the end of " + path);
      continue;
    }
    uint64_t end = SubstreamEnd(stream, sheet.bofAt);
    if (end == 0) {
      sink.Damaged("the macro sheet " + name + " has no end");
      end = stream.size();
    }
    const uint64_t length = end - sheet.bofAt;
    if (!sink.Allow(0, length, length)) return;
    const std::span<const uint8_t> bytes = stream.At(sheet.bofAt, static_cast<size_t>(length));
    if (!sink.Give(name, std::vector<uint8_t>(bytes.begin(), bytes.end()), true)) return;
  }
}

ReadOutcome ReadCompound(CompoundStreams& file, ContainerBudget& budget, const InnerVisitor& visit) {
  PartSink sink(budget, visit);
  if (!OpenCompound(file, sink)) return sink.outcome();
  for (const CompoundStream& s : file.StreamsNamed({kBiff8Stream, kBiff5Stream})) {
    StreamWindow stream(file, s);
    ReadWorkbook(stream, s.path, sink);
    if (sink.stopped()) break;
  }
  return sink.outcome();
}

}  // namespace

const ContainerReader kExcel4MacroReader{"excel4", StartsAsCompoundFile, ReadSource<ReadCompound>, ReadCompound};

}  // namespace zurn::containers
