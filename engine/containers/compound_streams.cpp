#include "engine/containers/compound_streams.h"

#include <algorithm>
#include <array>

#include "engine/base/byte_order.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/directory_walk.h"

namespace zurn::containers {
namespace {

using Entry = std::array<uint8_t, kDirEntrySize>;

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The entry's name in UTF-8; surrogates and '/' become '_' so a path stays a path.
std::string NameOf(const Entry& e) {
  const size_t declared = LoadU16(e.data() + kDirEntryNameLength) / 2;
  std::string name;
  for (size_t k = 0; k < 32 && k < declared; ++k) {
    const uint16_t u = LoadU16(e.data() + 2 * k);
    if (u == 0) break;
    AppendUtf8(name, (u >= 0xD800 && u <= 0xDFFF) || u == '/' ? '_' : u);
  }
  return name;
}

}  // namespace

CompoundStreams::CompoundStreams(FileIO& file) : ctx_(file, noViruses_, flags_) {
  if (!file.Seek(0) || ReadCompoundHeader(ctx_) != CheckResult::NotChecked) return;
  if (LoadCompoundTables(ctx_) != 0) return;
  ListStreams();
}

CompoundStreams::CompoundStreams(FileIO& file, CompoundFile& loaded) : ctx_(file, noViruses_, flags_) {
  AdoptCompoundTables(ctx_, loaded);
  if (ctx_.tablesLoaded) ListStreams();
}

void CompoundStreams::ListStreams() {
  // The directory as read with the tables.
  const std::vector<DirEntry>& entries = ctx_.directory;
  if (entries.empty()) return;
  ctx_.miniStreamStart = DirEntryStart(entries[0].bytes);
  opened_ = true;

  // Depth-first from the root; every entry is taken once, whatever links to
  // it. Each storage's path is kept once and named by its index.
  std::vector<bool> taken(entries.size(), false);
  taken[0] = true;
  std::vector<std::string> storagePaths{""};
  struct Pending {
    uint32_t id;
    size_t parent;  // index into storagePaths
    size_t depth;
  };
  std::vector<Pending> pending{{LoadU32(entries[0].bytes.data() + kDirEntryChild), 0, 0}};
  size_t pathBytes = 0;
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    if (p.id == kNoDirEntry || p.id >= entries.size() || taken[p.id]) continue;
    taken[p.id] = true;
    const Entry& e = entries[p.id].bytes;
    // Siblings share the parent; right is pushed first so left comes out first.
    pending.push_back({LoadU32(e.data() + kDirEntryRight), p.parent, p.depth});
    pending.push_back({LoadU32(e.data() + kDirEntryLeft), p.parent, p.depth});
    const std::string& parent = storagePaths[p.parent];
    std::string path = parent.empty() ? NameOf(e) : parent + "/" + NameOf(e);
    pathBytes += path.size();
    if (pathBytes > kMaxPathBytes) {
      complete_ = false;
      break;
    }
    if (e[kDirEntryType] == kDirTypeStream) {
      streams_.push_back({std::move(path), DirEntryStart(e), DirEntrySize(e)});
    } else if (e[kDirEntryType] == kDirTypeStorage && p.depth + 1 < kMaxDepth) {
      storagePaths.push_back(std::move(path));
      pending.push_back({LoadU32(e.data() + kDirEntryChild), storagePaths.size() - 1, p.depth + 1});
    }
  }
}

CompoundStreams::~CompoundStreams() { FreeCompoundTables(ctx_); }

bool CompoundStreams::Read(const CompoundStream& stream, size_t limit, std::vector<uint8_t>& out) {
  if (!opened_) return false;
  const bool read = ReadWholeStream(ctx_, stream.start, stream.size, limit, out);
  return read && out.size() >= std::min<size_t>(stream.size, limit);
}

void CompoundStreams::ReadAt(const CompoundStream& stream, uint64_t offset, size_t count, std::vector<uint8_t>& out) {
  out.clear();
  if (!opened_ || offset >= stream.size) return;
  count = static_cast<size_t>(std::min<uint64_t>(count, stream.size - offset));
  const bool mini = ctx_.miniCutoff > stream.size;
  if (keptStart_ != stream.start || keptSize_ != stream.size) {
    keptStart_ = stream.start;
    keptSize_ = stream.size;
    keptSectors_.clear();
    keptBytes_.clear();
    if (mini) {
      ReadWholeStream(ctx_, stream.start, stream.size, stream.size, keptBytes_);  // below the cutoff: small
    } else {
      // The chain, at most as many sectors as the stream needs.
      const uint64_t needed = (uint64_t{stream.size} + kSectorSize - 1) / kSectorSize;
      ChainWalker walker(ctx_);
      ctx_.chainSector = stream.start;
      while (keptSectors_.size() < needed && ctx_.chainSector >= 0) {
        keptSectors_.push_back(ctx_.chainSector);
        if (walker.AdvanceFat() != kChainOk) break;
      }
    }
  }
  if (mini) {
    if (offset < keptBytes_.size()) {
      const size_t n = std::min<size_t>(count, keptBytes_.size() - offset);
      out.assign(keptBytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                 keptBytes_.begin() + static_cast<std::ptrdiff_t>(offset + n));
    }
    return;
  }
  out.reserve(count);
  while (out.size() < count) {
    const uint64_t at = offset + out.size();
    const uint64_t index = at / kSectorSize;
    if (index >= keptSectors_.size()) return;
    // Sectors that follow each other in the file are read in one go.
    uint64_t last = index;
    while (last + 1 < keptSectors_.size() && keptSectors_[last + 1] == keptSectors_[last] + 1 &&
           (last + 1 - index) * kSectorSize < count - out.size() + at % kSectorSize) {
      ++last;
    }
    const size_t within = static_cast<size_t>(at % kSectorSize);
    const size_t piece = static_cast<size_t>(
        std::min<uint64_t>((last - index + 1) * kSectorSize - within, count - out.size()));
    const size_t before = out.size();
    out.resize(before + piece);
    const int64_t got = ctx_.file->Seek(SectorFileOffset(keptSectors_[index]) + within)
                            ? ctx_.file->Read(out.data() + before, piece)
                            : -1;
    out.resize(before + static_cast<size_t>(std::max<int64_t>(got, 0)));
    if (got != static_cast<int64_t>(piece)) return;
  }
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool BaseNameIs(const std::string& path, std::string_view name) {
  const size_t slash = path.rfind('/');
  const std::string_view base = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return base.size() == name.size() && std::equal(base.begin(), base.end(), name.begin(),
                                                  [&](char a, char b) { return fold(a) == fold(b); });
}

}  // namespace zurn::containers
