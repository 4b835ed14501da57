#include "platform/cure_journal.h"

#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zurn {
namespace {

constexpr char kMagic[8] = {'Z', 'U', 'R', 'N', 'J', 'N', 'L', '1'};
// A whole-file rewrite: the original and the cured file, each of its own length.
constexpr char kResizedMagic[8] = {'Z', 'U', 'R', 'N', 'J', 'N', 'L', '2'};
constexpr uint64_t kMaxRegionBytes = uint64_t{1} << 40;

std::string JournalName(const FileIdentity& id) {
  return "cure-" + std::to_string(static_cast<unsigned long long>(id.device)) + "-" +
         std::to_string(static_cast<unsigned long long>(id.inode));
}

// FNV-1a: a torn or damaged journal must never be replayed.
constexpr uint64_t kChecksumStart = 1469598103934665603ull;
uint64_t AddToChecksum(uint64_t h, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// The largest journal a cure of a document of `fileSize` bytes writes: the
// header and checksum, and per region 16 bytes and its bytes twice; regions
// never overlap, lie inside the document and hold at least one byte each.
uint64_t MaxJournalBytes(uint64_t fileSize) {
  constexpr uint64_t kHeader = 8 * 6, kPerByte = 18;
  if (fileSize > (UINT64_MAX - kHeader) / kPerByte) return UINT64_MAX;
  return kHeader + kPerByte * fileSize;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool GetU64(const std::vector<uint8_t>& in, size_t& pos, size_t end, uint64_t& v) {
  if (end - pos < 8) return false;
  v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(in[pos + i]) << (8 * i);
  pos += 8;
  return true;
}

// Writes the journal through a small buffer, the checksum taken on the way:
// a journal can be as large as twice the bytes a cure writes.
class JournalWriter {
 public:
  explicit JournalWriter(int fd) : fd_(fd) { buffer_.reserve(kBlock); }
  void Put(const uint8_t* bytes, size_t n) {
    sum_ = AddToChecksum(sum_, bytes, n);
    while (n > 0) {
      const size_t piece = std::min(n, kBlock - buffer_.size());
      buffer_.insert(buffer_.end(), bytes, bytes + piece);
      bytes += piece;
      n -= piece;
      if (buffer_.size() == kBlock) Flush();
    }
  }
  void PutU64(uint64_t v) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    Put(b, sizeof b);
  }
  bool Finish() {
    const uint64_t sum = sum_;
    PutU64(sum);
    Flush();
    return ok_;
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  void Flush() {
    ok_ = ok_ && WriteAll(fd_, buffer_);
    buffer_.clear();
  }
  int fd_;
  std::vector<uint8_t> buffer_;
  uint64_t sum_ = kChecksumStart;
  bool ok_ = true;
};

bool EncodeResized(int fd, const CureJournalRecord& r) {
  if (r.regions.size() != 1 || r.regions[0].offset != 0) return false;
  JournalWriter out(fd);
  out.Put(reinterpret_cast<const uint8_t*>(kResizedMagic), sizeof kResizedMagic);
  out.PutU64(static_cast<uint64_t>(r.identity.device));
  out.PutU64(static_cast<uint64_t>(r.identity.inode));
  out.PutU64(r.fileSize);
  out.PutU64(r.curedSize);
  const JournalRegion& region = r.regions[0];
  out.PutU64(region.original.size());
  out.Put(region.original.data(), region.original.size());
  out.PutU64(region.cured.size());
  out.Put(region.cured.data(), region.cured.size());
  return out.Finish();
}

bool Encode(int fd, const CureJournalRecord& r) {
  if (r.resized) return EncodeResized(fd, r);
  JournalWriter out(fd);
  out.Put(reinterpret_cast<const uint8_t*>(kMagic), sizeof kMagic);
  out.PutU64(static_cast<uint64_t>(r.identity.device));
  out.PutU64(static_cast<uint64_t>(r.identity.inode));
  out.PutU64(r.fileSize);
  out.PutU64(r.regions.size());
  for (const JournalRegion& region : r.regions) {
    out.PutU64(region.offset);
    out.PutU64(region.original.size());
    out.Put(region.original.data(), region.original.size());
    out.Put(region.cured.data(), region.cured.size());
  }
  return out.Finish();
}

bool GetBytes(const std::vector<uint8_t>& in, size_t& pos, size_t end, std::vector<uint8_t>& bytes) {
  uint64_t length = 0;
  if (!GetU64(in, pos, end, length) || length > kMaxRegionBytes || end - pos < length) return false;
  bytes.assign(in.begin() + static_cast<std::ptrdiff_t>(pos), in.begin() + static_cast<std::ptrdiff_t>(pos + length));
  pos += length;
  return true;
}

bool DecodeResized(const std::vector<uint8_t>& in, size_t pos, size_t end, CureJournalRecord& r) {
  uint64_t device = 0, inode = 0;
  JournalRegion region;
  if (!GetU64(in, pos, end, device) || !GetU64(in, pos, end, inode) || !GetU64(in, pos, end, r.fileSize) ||
      !GetU64(in, pos, end, r.curedSize) || !GetBytes(in, pos, end, region.original) ||
      !GetBytes(in, pos, end, region.cured)) {
    return false;
  }
  if (region.original.size() != r.fileSize || region.cured.size() != r.curedSize) return false;
  r.identity = {static_cast<dev_t>(device), static_cast<ino_t>(inode)};
  r.resized = true;
  r.regions.assign(1, std::move(region));
  return pos == end;
}

bool Decode(const std::vector<uint8_t>& in, CureJournalRecord& r) {
  if (in.size() < sizeof kMagic + 8 * 5) return false;
  const bool resized = std::memcmp(in.data(), kResizedMagic, sizeof kResizedMagic) == 0;
  if (!resized && std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) return false;
  const size_t end = in.size() - 8;
  size_t pos = end;
  uint64_t sum = 0;
  if (!GetU64(in, pos, in.size(), sum) || sum != AddToChecksum(kChecksumStart, in.data(), end)) return false;
  pos = sizeof kMagic;
  if (resized) return DecodeResized(in, pos, end, r);
  r.resized = false;
  uint64_t device = 0, inode = 0, count = 0;
  if (!GetU64(in, pos, end, device) || !GetU64(in, pos, end, inode) || !GetU64(in, pos, end, r.fileSize) ||
      !GetU64(in, pos, end, count)) {
    return false;
  }
  r.identity = {static_cast<dev_t>(device), static_cast<ino_t>(inode)};
  r.regions.clear();
  for (uint64_t i = 0; i < count; ++i) {
    JournalRegion region;
    uint64_t length = 0;
    if (!GetU64(in, pos, end, region.offset) || !GetU64(in, pos, end, length)) return false;
    if (length > kMaxRegionBytes || (end - pos) / 2 < length) return false;
    region.original.assign(in.begin() + static_cast<std::ptrdiff_t>(pos),
                           in.begin() + static_cast<std::ptrdiff_t>(pos + length));
    pos += length;
    region.cured.assign(in.begin() + static_cast<std::ptrdiff_t>(pos),
                        in.begin() + static_cast<std::ptrdiff_t>(pos + length));
    pos += length;
    r.regions.push_back(std::move(region));
  }
  return pos == end;
}

}  // namespace

std::string DefaultStateHome() {
  return XdgBaseFolder(EnvironmentValue("XDG_STATE_HOME"), EnvironmentValue("HOME"), "/.local/state");
}

std::optional<CureJournalFolder> CureJournalFolder::Open(const std::string& stateHome, std::string& error) {
  if (stateHome.empty() || stateHome.front() != '/') {
    error = "no state folder (set HOME or XDG_STATE_HOME)";
    return std::nullopt;
  }
  DirectoryHandle folder = OpenPrivateFolder(stateHome, error);
  if (!folder.IsOpen()) return std::nullopt;
  // Anything but an empty listing (a failed one too) means: look for each file.
  const auto entries = folder.List();
  const bool empty = entries && entries->empty();
  return CureJournalFolder(std::move(folder), !empty);
}

bool CureJournalFolder::Write(const CureJournalRecord& record) const {
  *mayHoldJournals_ = true;
  const std::string name = JournalName(record.identity);
  const std::string temporary = name + ".new";
  ::unlinkat(folder_.fd(), temporary.c_str(), 0);  // left by a run killed while writing it
  const int fd = ::openat(folder_.fd(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = Encode(fd, record) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::renameat(folder_.fd(), temporary.c_str(), folder_.fd(), name.c_str()) != 0) {
    ::unlinkat(folder_.fd(), temporary.c_str(), 0);
    return false;
  }
  return ::fsync(folder_.fd()) == 0;
}

JournalLookup CureJournalFolder::Find(const FileIdentity& identity, uint64_t fileSize,
                                      CureJournalRecord& record) const {
  if (!*mayHoldJournals_) return JournalLookup::None;
  const std::string name = JournalName(identity);
  // Asked for every file checked, and almost always answered "none": a look
  // at the name is much cheaper than a failed open, which takes and gives
  // back a descriptor (a lock every checking thread shares).
  struct stat there {};
  if (::fstatat(folder_.fd(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
    return JournalLookup::None;
  }
  const int fd = ::openat(folder_.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? JournalLookup::None : JournalLookup::Unusable;
  struct stat st {};
  std::vector<uint8_t> bytes;
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // Whoever else could have written it could make us write anything.
    ::close(fd);
    return JournalLookup::NotTrusted;
  }
  // Read whole, so its size is held to what a cure of this document can need.
  // A rewrite's journal holds the original and the cured file whole: one of
  // them may be larger than the document now is.
  bool read = S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) / 5 <= MaxJournalBytes(fileSize);
  if (read) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (read && done < bytes.size()) {
      const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      read = n > 0;
      if (read) done += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!read || !Decode(bytes, record) || !(record.identity == identity) ||
      (record.fileSize != fileSize && !(record.resized && record.curedSize == fileSize))) {
    return JournalLookup::Unusable;
  }
  return JournalLookup::Found;
}

bool CureJournalFolder::Remove(const FileIdentity& identity) const {
  if (::unlinkat(folder_.fd(), JournalName(identity).c_str(), 0) != 0 && errno != ENOENT) return false;
  return ::fsync(folder_.fd()) == 0;
}

namespace {

// A rewrite's journal: the document, at its original or its cured length, is
// byte for byte one of the two (or, where a cure that made it longer had not
// been written yet, zeros past the original's end).
bool ResizedJournalMatches(PosixFile& file, const CureJournalRecord& record) {
  if (record.regions.size() != 1) return false;
  const JournalRegion& region = record.regions[0];
  const int64_t size = file.Size();
  if (size < 0 || (static_cast<uint64_t>(size) != record.fileSize && static_cast<uint64_t>(size) != record.curedSize)) {
    return false;
  }
  std::vector<uint8_t> now(static_cast<size_t>(size));
  if (!file.Seek(0) || file.Read(now.data(), now.size()) != size) return false;
  for (size_t i = 0; i < now.size(); ++i) {
    const bool original = i < region.original.size() ? now[i] == region.original[i] : now[i] == 0;
    const bool cured = i < region.cured.size() && now[i] == region.cured[i];
    if (!original && !cured) return false;
  }
  return true;
}

}  // namespace

bool JournalMatches(PosixFile& file, const CureJournalRecord& record) {
  if (record.resized) return ResizedJournalMatches(file, record);
  for (const JournalRegion& region : record.regions) {
    if (region.cured.size() != region.original.size()) return false;
    std::vector<uint8_t> now(region.original.size());
    if (!file.Seek(region.offset) || file.Read(now.data(), now.size()) != static_cast<int64_t>(now.size())) {
      return false;
    }
    for (size_t i = 0; i < now.size(); ++i) {
      if (now[i] != region.original[i] && now[i] != region.cured[i]) return false;
    }
  }
  return true;
}

bool ReplaceContentsDurably(PosixFile& file, const std::vector<uint8_t>& bytes) {
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) return false;
  const auto length = static_cast<off_t>(bytes.size());
  // Longer: the length first (the new tail reads as zeros until written);
  // shorter: the bytes first, then the cut.
  if (length > st.st_size && ::ftruncate(file.fd(), length) != 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(file.fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  if (length < st.st_size && ::ftruncate(file.fd(), length) != 0) return false;
  return ::fsync(file.fd()) == 0;
}

bool WriteRegionsDurably(PosixFile& file,
                         const std::vector<std::pair<uint64_t, const std::vector<uint8_t>*>>& regions) {
  for (const auto& [offset, bytes] : regions) {
    if (!file.Seek(offset) || file.Write(bytes->data(), bytes->size()) != static_cast<int64_t>(bytes->size())) {
      return false;
    }
  }
  return ::fsync(file.fd()) == 0;
}

}  // namespace zurn
