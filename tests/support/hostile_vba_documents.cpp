#include "tests/support/hostile_vba_documents.h"

#include <algorithm>
#include <string>

#include "engine/base/byte_order.h"
#include "tests/support/compound_builder.h"
#include "tests/support/excel_builder.h"
#include "tests/support/ovba_builder.h"
#include "tests/support/vba_builder.h"

namespace zurn::test {
namespace {

constexpr size_t kChunk = 4096;
constexpr size_t kEntryBytes = 128;
constexpr size_t kSectorBytes = 512;
// Directory entry fields.
constexpr size_t kNameLength = 64, kType = 66, kLeft = 68, kRight = 72, kChild = 76, kStart = 116, kSize = 120;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr const char* kProject = "_VBA_PROJECT_CUR/VBA";

// One compressed chunk of 4096 bytes of module text (the container's
// signature byte dropped), with `signature` near its start when given. The
// text ends in the byte 0x01, which the chunk keeps as its last (literal)
// byte: a container may begin there.
std::vector<uint8_t> SourceChunk(const std::vector<uint8_t>& signature) {
  std::string text = "Attribute VB_Name = \"M0\"\r\n";
  while (text.size() < kChunk) text += "  Call Step\r\n";
  text.resize(kChunk);
  text.back() = '\x01';
  std::vector<uint8_t> bytes(text.begin(), text.end());
  std::copy(signature.begin(), signature.end(), bytes.begin() + 40);
  std::vector<uint8_t> chunk = CompressContainer(bytes);
  chunk.erase(chunk.begin());
  return chunk;
}

// A container of raw chunks (the last one compressed, as it may be shorter):
// the greedy compressor is too slow for a "dir" stream of thousands of modules.
std::vector<uint8_t> StoredContainer(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out{0x01};
  size_t at = 0;
  for (; data.size() - at > kChunk; at += kChunk) {
    out.push_back(static_cast<uint8_t>((kChunk - 1) & 0xFF));  // 0x3FFF: raw, 4096 bytes
    out.push_back(static_cast<uint8_t>(0x30 | ((kChunk - 1) >> 8)));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + kChunk));
  }
  const std::vector<uint8_t> last = CompressContainer(std::span<const uint8_t>(data).subspan(at));
  out.insert(out.end(), last.begin() + 1, last.end());
  return out;
}

}  // namespace

HostileVbaShape HostileVbaShape::Filling(size_t fileBytes, HostileVbaKind kind) {
  HostileVbaShape shape;
  shape.kind = kind;
  // Source text up to the 16 MiB a module's source is cut at, from at most
  // a quarter of the file.
  const size_t chunkBytes = SourceChunk({}).size();
  shape.sourceChunks = static_cast<uint32_t>(std::clamp<size_t>(fileBytes / 4 / chunkBytes, 1, 4096));
  if (kind == HostileVbaKind::SharedModule) {
    shape.storedBytes = static_cast<uint32_t>(fileBytes / 4);
    shape.modules = 64;
    const size_t rest = fileBytes / 2;
    shape.projects = static_cast<uint32_t>(std::max<size_t>(1, rest / kEntryBytes - shape.modules - 8));
  } else if (kind == HostileVbaKind::OffsetSources) {
    // Few stored bytes, many chunks, the file padded to its size: the most
    // decompressing per byte read.
    shape.storedBytes = 4096;
    shape.sourceChunks = static_cast<uint32_t>(std::clamp<size_t>(fileBytes / 8 / chunkBytes, 1, 4096));
    shape.modules = shape.sourceChunks;
    const size_t used = size_t{shape.sourceChunks} * (chunkBytes + kEntryBytes + 112) + fileBytes / 16;
    shape.paddingBytes = static_cast<uint32_t>(fileBytes > used ? fileBytes - used : 0);
  } else if (kind == HostileVbaKind::MergedTrees) {
    shape.storedBytes = static_cast<uint32_t>(fileBytes / 4);
    // Each module costs its entry, about 112 bytes of "dir" records and a storage entry.
    shape.modules = static_cast<uint32_t>(std::min<size_t>(fileBytes / 2 / (2 * kEntryBytes + 112), 9000));
    shape.projects = shape.modules;
  } else {
    shape.storedBytes = static_cast<uint32_t>(fileBytes / 2);
    // Each module costs a directory entry and about 112 bytes of "dir" records.
    shape.modules = static_cast<uint32_t>(
        std::min<size_t>({shape.storedBytes / kSectorBytes, fileBytes / 4 / (kEntryBytes + 112), 9000}));
    shape.projects = 1;
  }
  return shape;
}

std::vector<uint8_t> BuildHostileVbaDocument(const HostileVbaShape& shape) {
  std::vector<PublishedModule> modules;
  const std::vector<uint8_t> first = SourceChunk(shape.signature), plain = SourceChunk({});
  for (uint32_t k = 0; k < std::max<uint32_t>(shape.modules, 1); ++k) {
    // The container of module k begins at the last byte of chunk k - 1.
    const size_t offset = shape.kind != HostileVbaKind::OffsetSources || k == 0
                              ? shape.storedBytes
                              : shape.storedBytes + first.size() + (k - 1) * plain.size();
    modules.emplace_back("M" + std::to_string(k), std::vector<uint8_t>{}, static_cast<uint32_t>(offset));
  }
  std::vector<uint8_t> large = FillerBytes(shape.storedBytes, 7);
  if (!shape.storedSignature.empty()) {
    std::copy(shape.storedSignature.begin(), shape.storedSignature.end(), large.begin() + 100);
  }
  large.push_back(0x01);
  for (uint32_t k = 0; k < shape.sourceChunks; ++k) {
    const auto& chunk = k == 0 ? first : plain;
    large.insert(large.end(), chunk.begin(), chunk.end());
  }

  CompoundBuilder b;
  b.AddStream("Workbook", BiffStream().Bof().ObProj().Eof().bytes());
  if (!shape.looseSignature.empty()) b.AddStream("Loose", shape.looseSignature, Placement::Regular);
  if (shape.paddingBytes != 0) b.AddStream("Padding", FillerBytes(shape.paddingBytes, 3), Placement::Regular);
  b.AddStorage(kProject);
  b.AddStream(std::string(kProject) + "/dir", StoredContainer(BuildDirRecords(modules)));
  b.AddStream(std::string(kProject) + "/_VBA_PROJECT", {0xCC, 0x61, 0xFF, 0xFF, 0x00, 0x00, 0x00});
  b.AddStream(std::string(kProject) + "/M0", std::move(large), Placement::Regular);
  // The other module entries are patched below; their own bytes are never named.
  for (size_t k = 1; k < modules.size(); ++k) b.AddStream(std::string(kProject) + "/" + modules[k].name, {0});
  const size_t entries = 7 + modules.size();  // with the root entry and room for "Loose" and "Padding"
  const size_t extra = shape.projects > 0 ? shape.projects - 1 : 0;
  b.SetMinDirectorySectors(static_cast<uint32_t>((entries + extra + 3) / 4));
  std::vector<uint8_t> file = b.Build();
  const CompoundLayout& layout = b.layout();

  const BuiltEntry& big = layout.Entry(std::string(kProject) + "/M0");
  for (size_t k = 1; k < modules.size(); ++k) {
    uint8_t* e = file.data() + layout.DirEntryOffset(layout.Entry(std::string(kProject) + "/" + modules[k].name).index);
    const int32_t start = shape.kind == HostileVbaKind::MergedChains
                              ? big.chain[std::min(k, big.chain.size() - 1)]
                              : big.start;
    StoreU32(e + kStart, static_cast<uint32_t>(start));
    StoreU32(e + kSize, big.size);
  }

  // Storages named "VBA" holding the real project's children, in the empty
  // directory entries after the built ones.
  const uint8_t* project = file.data() + layout.DirEntryOffset(layout.Entry(kProject).index);
  const uint32_t children = LoadU32(project + kChild);
  const auto childOf = [&](size_t k) {
    if (shape.kind != HostileVbaKind::MergedTrees) return children;
    return layout.Entry(std::string(kProject) + "/" + modules[k % modules.size()].name).index;
  };
  for (size_t k = 0; k < extra; ++k) {
    uint8_t* e = file.data() + layout.DirEntryOffset(static_cast<uint32_t>(layout.entries.size() + k));
    std::fill_n(e, kEntryBytes, uint8_t{0});
    const char name[] = "VBA";
    for (size_t c = 0; c < 3; ++c) e[2 * c] = static_cast<uint8_t>(name[c]);
    StoreU16(e + kNameLength, 8);
    e[kType] = 1;
    e[kType + 1] = 1;
    StoreU32(e + kLeft, kNoEntry);
    StoreU32(e + kRight, kNoEntry);
    StoreU32(e + kChild, childOf(k));
  }
  return file;
}

}  // namespace zurn::test
