// The archive reader, built as the module zurn-archive.so (see
// reader_module.h): libarchive streams the archive from the FileIO through
// its read, skip and seek callbacks, so only the member being looked at is in
// memory. Formats and filters are enabled one by one: zip has its own reader,
// and the filters that would start an outside program are left out.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/containers/reader_module_entry.h"

namespace zurn::containers {

namespace {

struct Source {
  FileIO* io = nullptr;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 1024);
};

la_ssize_t ReadCallback(archive* a, void* data, const void** out) {
  auto* source = static_cast<Source*>(data);
  const int64_t got = source->io->Read(source->buffer.data(), source->buffer.size());
  if (got < 0) {
    archive_set_error(a, EIO, "the file can not be read");
    return -1;
  }
  *out = source->buffer.data();
  return static_cast<la_ssize_t>(got);
}

la_int64_t SeekCallback(archive* a, void* data, la_int64_t offset, int whence) {
  auto* source = static_cast<Source*>(data);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(source->io->Tell());
  if (whence == SEEK_END) base = source->io->Size();
  if (base < 0 || (offset < 0 && -offset > base) || !source->io->Seek(static_cast<uint64_t>(base + offset))) {
    archive_set_error(a, EIO, "the file can not be read");
    return ARCHIVE_FATAL;
  }
  return base + offset;
}

la_int64_t SkipCallback(archive*, void* data, la_int64_t request) {
  auto* source = static_cast<Source*>(data);
  const int64_t size = source->io->Size();
  const uint64_t at = source->io->Tell();
  if (request <= 0 || size < 0 || at >= static_cast<uint64_t>(size)) return 0;
  const int64_t step = std::min<int64_t>(request, size - static_cast<int64_t>(at));
  return source->io->Seek(at + static_cast<uint64_t>(step)) ? step : 0;
}

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::unique_ptr<archive, ArchiveFree> OpenReader() {
  std::unique_ptr<archive, ArchiveFree> a(archive_read_new());
  if (!a) return a;
  archive* r = a.get();
  archive_read_support_filter_gzip(r);
  archive_read_support_filter_bzip2(r);
  archive_read_support_filter_xz(r);
  archive_read_support_filter_lzma(r);
  archive_read_support_filter_lzip(r);
  archive_read_support_filter_zstd(r);
  archive_read_support_filter_lz4(r);
  archive_read_support_filter_compress(r);
  archive_read_support_format_tar(r);
  archive_read_support_format_cpio(r);
  archive_read_support_format_7zip(r);
  archive_read_support_format_cab(r);
  archive_read_support_format_rar(r);
  archive_read_support_format_rar5(r);
  archive_read_support_format_raw(r);  // a compressed single file
  return a;
}

std::string ErrorText(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr && *text != '\0' ? text : "unreadable";
}

std::string MemberName(archive_entry* entry, uint32_t index) {
  const char* name = archive_entry_pathname_utf8(entry);
  if (name == nullptr || *name == '\0') name = archive_entry_pathname(entry);
  if (name == nullptr || *name == '\0') return "member " + std::to_string(index + 1);
  return name;
}

ReadOutcome ReadArchive(FileIO& io, ContainerBudget& budget, const InnerVisitor& visit) {
  auto reader = OpenReader();
  if (!reader || !io.Seek(0)) return {ReadStatus::Damaged, "the archive can not be read"};
  archive* a = reader.get();
  Source source;
  source.io = &io;
  archive_read_set_callback_data(a, &source);
  archive_read_set_read_callback(a, ReadCallback);
  archive_read_set_seek_callback(a, SeekCallback);
  archive_read_set_skip_callback(a, SkipCallback);
  if (archive_read_open1(a) != ARCHIVE_OK) return {ReadStatus::Damaged, "damaged archive: " + ErrorText(a)};

  ReadOutcome outcome;
  for (uint32_t index = 0;; ++index) {
    archive_entry* entry = nullptr;
    const int next = archive_read_next_header(a, &entry);
    if (next == ARCHIVE_EOF) break;
    if (next < ARCHIVE_WARN) {
      if (archive_read_has_encrypted_entries(a) > 0) return {ReadStatus::Encrypted, "encrypted archive"};
      return {ReadStatus::Damaged, "damaged archive: " + ErrorText(a)};
    }
    // A file that no format but the raw one takes is no archive of ours
    // (its whole self as a member would be read again and again).
    const bool compressed = archive_filter_count(a) > 1;
    if (!compressed && archive_format(a) == ARCHIVE_FORMAT_RAW) {
      return {ReadStatus::Damaged, "damaged archive: no archive format recognised"};
    }
    if (!budget.AllowPart(index)) return {ReadStatus::OverLimit, budget.reason()};
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const std::string name = MemberName(entry, index);
    if (archive_entry_is_encrypted(entry)) {
      // The other members are still checked; the archive as a whole is not.
      if (outcome.status == ReadStatus::Done) outcome = {ReadStatus::Encrypted, "encrypted member " + name};
      continue;
    }

    const int64_t startBytes = archive_filter_bytes(a, -1);
    MemberSource member;
    member.read = [a](uint8_t* buffer, size_t count) -> int64_t {
      const la_ssize_t got = archive_read_data(a, buffer, count);
      return got < 0 ? -1 : got;
    };
    member.storedSoFar = [a, startBytes] {
      const int64_t now = archive_filter_bytes(a, -1);
      return now > startBytes ? static_cast<uint64_t>(now - startBytes) : 0;
    };
    // Skipping a member of a compressed archive decompresses it anyway; of a
    // plain tar or cpio it is a seek, and the one member of a compressed file
    // is simply left (nothing follows it).
    const int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
    member.drainSkipped = format != ARCHIVE_FORMAT_RAW &&
                          (compressed || (format != ARCHIVE_FORMAT_TAR && format != ARCHIVE_FORMAT_CPIO));

    switch (module::Host().readMember(name, member, budget, visit)) {
      case MemberResult::Handed:
      case MemberResult::Skipped:
        break;
      case MemberResult::Stopped:
        return {ReadStatus::Stopped, {}};
      case MemberResult::OverLimit:
        return {ReadStatus::OverLimit, budget.reason()};
      case MemberResult::Damaged:
        if (archive_entry_is_encrypted(entry) || archive_read_has_encrypted_entries(a) > 0) {
          return {ReadStatus::Encrypted, "encrypted member " + name};
        }
        return {ReadStatus::Damaged, "damaged archive: " + name + ": " + ErrorText(a)};
    }
  }
  return outcome;
}

}  // namespace

}  // namespace zurn::containers

ZURN_READER_MODULE({"archive", zurn::containers::ReadArchive})
