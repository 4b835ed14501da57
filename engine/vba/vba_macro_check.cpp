#include "engine/vba/vba_macro_check.h"

#include <algorithm>
#include <array>
#include <span>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/directory_walk.h"
#include "engine/search/signature_search.h"
#include "engine/cfb/stream_io.h"

namespace zurn {
namespace {

// Names of the project's own streams (and of the document's property
// streams) that are never module streams.
constexpr const char* kNotModules[] = {
    "dir",  "ThisDocument", "PROJECT", "PROJECTwm", "_VBA_PROJECT", "Book", "\x01" "CompObj",
    "\x05" "SummaryInformation", "\x05" "DocumentSummaryInformation",
};

bool IsContainerName(std::span<const uint8_t> entry) {
  if (EntryNameIs(entry, "_VBA_PROJECT_CUR", NameCase::Exact)) return true;
  // A stream called "Macros" is not the Word 97 project storage.
  if (EntryNameIs(entry, "Macros", NameCase::Exact) && DirEntrySize(entry) == 0) return true;
  return EntryNameIs(entry, "VBA", NameCase::Exact);
}

bool IsModuleStream(std::span<const uint8_t> entry) {
  for (const char* name : kNotModules) {
    if (EntryNameIs(entry, name, NameCase::Exact)) return false;
  }
  return entry[0] != 0 && entry[0] != '_';
}

// The module layout reads each field whole; a field the stream does not
// deliver ends the inspection.
bool ReadField(ScanContext& ctx, uint64_t pos, uint8_t* out, uint16_t width) {
  if (pos > UINT32_MAX) return false;
  std::fill_n(out, width, uint8_t{0});
  return ReadStream(ctx, static_cast<uint32_t>(pos), out, width) == width;
}

bool ReadU16At(ScanContext& ctx, uint64_t pos, uint16_t& value) {
  std::array<uint8_t, 2> b;
  if (!ReadField(ctx, pos, b.data(), 2)) return false;
  value = LoadU16(b.data());
  return true;
}

bool ReadU32At(ScanContext& ctx, uint64_t pos, uint32_t& value) {
  std::array<uint8_t, 4> b;
  if (!ReadField(ctx, pos, b.data(), 4)) return false;
  value = LoadU32(b.data());
  return true;
}

// The walk from a module stream's start to its source part: three blocks,
// each skipped by its own 32-bit length, lead to the offset of the module's
// table, which starts with a marker and a version and holds a counted list of
// entries; after the list a last length skips to the source.
constexpr uint64_t kFirstLength = 11;           // the first block's length field
constexpr uint64_t kFirstBlockTail = 68;        // after the first block, to the 16-bit count
constexpr uint16_t kCountedEntrySize = 16;      // entries that count covers
constexpr uint16_t kCountFieldSize = 2;
constexpr uint64_t kSecondBlockTail = 10;       // after the second block, to the third's length
constexpr uint64_t kThirdBlockTail = 81;        // after the third block, to the table's offset
constexpr uint64_t kTableMarkerAt = 60;         // from the table's offset to its marker
constexpr uint16_t kTableMarker = 0xCAFE;
constexpr uint16_t kTableVersion = 1;
constexpr uint16_t kTableEntrySize = 12;        // entries of the table's own list
constexpr uint16_t kTableListTail = 8;          // after that list, to the last length
constexpr uint64_t kLengthFieldSize = 4;

// The offset of the source part, or false when a field cannot be read, the
// marker or version is wrong, or an offset runs past 32 bits (a wrapped
// offset would point back into the stream at bytes the layout never meant).
// Positions are kept in 64 bits so that a wrap is seen, not taken.
bool FindSourceOffset(ScanContext& ctx, uint64_t& p) {
  uint32_t a, b, d, t, e;
  uint16_t n1, marker, version, n2;
  if (!ReadU32At(ctx, kFirstLength, a)) return false;
  p = kFirstLength + uint64_t{a} + kFirstBlockTail;
  if (!ReadU16At(ctx, p, n1)) return false;
  p += static_cast<uint16_t>(kCountedEntrySize * n1 + kCountFieldSize);  // the step is a 16-bit sum
  if (!ReadU32At(ctx, p, b)) return false;
  p += uint64_t{b} + kSecondBlockTail;
  if (!ReadU32At(ctx, p, d)) return false;
  p += uint64_t{d} + kThirdBlockTail;
  if (!ReadU32At(ctx, p, t)) return false;
  p = uint64_t{t} + kTableMarkerAt;
  if (!ReadU16At(ctx, p, marker) || marker != kTableMarker) return false;
  p += sizeof marker;
  if (!ReadU16At(ctx, p, version) || version != kTableVersion) return false;
  p += sizeof version;
  if (!ReadU16At(ctx, p, n2)) return false;
  p += static_cast<uint16_t>(kTableEntrySize * n2 + kTableListTail);  // the step is a 16-bit sum
  if (!ReadU32At(ctx, p, e)) return false;
  p += uint64_t{e} + kLengthFieldSize;
  return p <= UINT32_MAX;
}

}  // namespace

CheckResult InspectVbaModule(ScanContext& ctx, int32_t start, uint32_t size) {
  // A negative start is a chain marker: the entry has no stream to follow.
  if (start < 0) return CheckResult::Damaged;
  ctx.curStart = start;
  ctx.curInMini = size < ctx.miniCutoff ? 1 : 0;

  uint64_t p = 0;
  if (!FindSourceOffset(ctx, p) || p > size) return CheckResult::Damaged;

  const auto n = static_cast<uint16_t>(std::min<uint64_t>(size - p, kMaxSearchedModuleBytes));
  // Bytes a short file does not deliver are zeros, never an earlier content.
  std::fill_n(ctx.scanBuffer.begin(), n, uint8_t{0});
  if (ReadStream(ctx, static_cast<uint32_t>(p), ctx.scanBuffer.data(), n) != n) {
    return CheckResult::Damaged;
  }
  return SearchSignatures(ctx, static_cast<int16_t>(n)) == CheckResult::Infected
             ? CheckResult::Infected
             : CheckResult::Clean;
}

ModuleFinding InspectVbaProject(ScanContext& ctx) {
  int markers = 0;
  ModuleFinding inspection{CheckResult::NoMacros, {}};
  bool infected = false;
  WalkDirectory(ctx, [&](std::span<const uint8_t> entry, const DirEntryPlace&) {
    if (IsContainerName(entry)) {
      ++markers;
      return WalkStep::Continue;
    }
    if (markers < 2 || !IsModuleStream(entry)) return WalkStep::Continue;
    const int32_t start = DirEntryStart(entry);
    const uint32_t size = DirEntrySize(entry);
    const CheckResult r = InspectVbaModule(ctx, start, size);
    inspection.module = ModuleStream{start, size};
    if (r == CheckResult::Infected) {
      infected = true;
      return WalkStep::Stop;
    }
    if (r == CheckResult::Clean) inspection.result = CheckResult::Clean;
    return WalkStep::Continue;
  });
  if (infected) inspection.result = CheckResult::Infected;
  return inspection;
}

}  // namespace zurn
