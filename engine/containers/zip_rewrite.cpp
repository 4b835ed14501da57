/*
 * Reads one zip member in full under a budget, and rebuilds a package in memory with one member
 * replaced. ReadZipMember opens the package through OpenZipReadOnly and reads the member in 64 KiB
 * pieces, asking the budget before keeping each one. ReplaceZipMember copies the whole package
 * into a malloc'd block and opens it from a buffer source. It swaps the member's data, then lets
 * zip_close write the new archive back into that same source. TakeBuffer copies the result out,
 * and an extra reference keeps the source alive past zip_close.
 */
#include "engine/containers/zip_rewrite.h"

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/containers/zip_file_source.h"

namespace zurn::containers {
namespace {

struct SourceReleaser {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using ZipSource = std::unique_ptr<zip_source_t, SourceReleaser>;

// The bytes a buffer source holds now.
bool TakeBuffer(zip_source_t* buffer, std::vector<uint8_t>& out) {
  // The source must be open for seek, tell and read, and it is closed again whether or not these
  // succeed.
  if (zip_source_open(buffer) != 0) return false;
  // The size is found by seeking to the end and telling, then rewinding to read it all.
  bool ok = zip_source_seek(buffer, 0, SEEK_END) == 0;
  const zip_int64_t size = ok ? zip_source_tell(buffer) : -1;
  ok = ok && size >= 0 && zip_source_seek(buffer, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    ok = zip_source_read(buffer, out.data(), out.size()) == size;
  }
  zip_source_close(buffer);
  return ok;
}

}  // namespace

bool ReadZipMember(FileIO& package, const std::string& name, ContainerBudget& budget, std::vector<uint8_t>& bytes,
                   std::string& error) {
  int code = ZIP_ER_OK;
  const ZipArchive archive = OpenZipReadOnly(package, code);
  if (!archive) {
    error = "damaged zip file";
    return false;
  }
  // ZIP_FL_ENC_RAW matches `name` against the stored name bytes without any encoding conversion.
  const zip_int64_t index = zip_name_locate(archive.get(), name.c_str(), ZIP_FL_ENC_RAW);
  zip_stat_t st;
  if (index < 0 || zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0) {
    error = "no member " + name;
    return false;
  }
  zip_file_t* member = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0);
  if (member == nullptr) {
    error = "member " + name + " can not be read";
    return false;
  }
  const uint64_t stored = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  bytes.clear();
  bool ok = true;
  for (;;) {
    uint8_t piece[65536];
    const zip_int64_t n = zip_fread(member, piece, sizeof piece);
    if (n < 0) {
      error = "member " + name + " is damaged";
      ok = false;
      break;
    }
    if (n == 0) break;
    // The budget sees the bytes already held before a piece is appended, so nothing past the limit
    // is kept.
    if (!budget.AllowBytes(bytes.size(), static_cast<uint64_t>(n), stored)) {
      error = budget.reason();
      ok = false;
      break;
    }
    bytes.insert(bytes.end(), piece, piece + n);
  }
  zip_fclose(member);
  return ok;
}

bool ReplaceZipMember(FileIO& package, const std::string& name, const std::vector<uint8_t>& bytes,
                      std::vector<uint8_t>& rewritten, std::string& error) {
  error = "can not write the package";
  const int64_t size = package.Size();
  if (size < 0 || !package.Seek(0)) return false;
  // libzip writes the new archive into this buffer source, replacing what it
  // holds; the source owns the bytes (malloc'd: it frees them with free()).
  void* original = std::malloc(static_cast<size_t>(size) + 1);
  if (original == nullptr) return false;
  if (package.Read(original, static_cast<size_t>(size)) != size) {
    std::free(original);
    return false;
  }
  zip_error_t failure;
  zip_error_init(&failure);
  // The last argument of 1 gives `original` to the source, which frees it.
  ZipSource buffer(zip_source_buffer_create(original, static_cast<zip_uint64_t>(size), 1, &failure));
  zip_error_fini(&failure);
  if (!buffer) {
    std::free(original);
    return false;
  }
  zip_error_init(&failure);
  zip_t* archive = zip_open_from_source(buffer.get(), 0, &failure);
  zip_error_fini(&failure);
  if (archive == nullptr) {
    error = "damaged zip file";
    return false;
  }
  zip_source_keep(buffer.get());  // the archive drops one reference when it ends; ours stays, to read the result
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_ENC_RAW);
  // With freep 0 the source points into `bytes` rather than owning it, so `bytes` must stay alive
  // until zip_close below has written the archive.
  zip_source_t* replacement = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (index < 0 || replacement == nullptr ||
      zip_file_replace(archive, static_cast<zip_uint64_t>(index), replacement, 0) != 0) {
    // The archive did not take the replacement, so it is freed here.
    if (replacement != nullptr) zip_source_free(replacement);
    zip_discard(archive);
    return false;
  }
  // Only the replaced member gets deflate; the others keep their stored compression.
  zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
  // zip_close writes the new archive into the buffer source. If it fails, the archive is still
  // open and must be discarded.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return false;
  }
  if (!TakeBuffer(buffer.get(), rewritten)) return false;
  error.clear();
  return true;
}

}  // namespace zurn::containers
