/*
 * Lets libzip read an archive through a FileIO rather than a path. OpenZipReadOnly allocates a
 * FileSource holding the file, its size and an error slot, and wraps it with
 * zip_source_function_create. libzip then drives FileSourceCallback with commands while the
 * callback keeps its own read position. Once the source exists it owns the FileSource, which is
 * deleted on ZIP_SOURCE_FREE.
 */
#include "engine/containers/zip_file_source.h"

#include <cerrno>

namespace zurn::containers {
namespace {

struct FileSource {
  FileIO* file = nullptr;
  uint64_t position = 0;
  uint64_t size = 0;
  zip_error_t error{};
};

// Each READ seeks the FileIO to the saved position first, so the file's own position between calls
// does not matter.
zip_int64_t FileSourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* s = static_cast<FileSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      s->position = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      if (!s->file->Seek(s->position)) {
        zip_error_set(&s->error, ZIP_ER_SEEK, EIO);
        return -1;
      }
      const int64_t n = s->file->Read(data, length);
      if (n < 0) {
        zip_error_set(&s->error, ZIP_ER_READ, EIO);
        return -1;
      }
      s->position += static_cast<uint64_t>(n);
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = s->size;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&s->error);
      delete s;
      return 0;
    case ZIP_SOURCE_SEEK: {
      // The helper turns libzip's seek request (offset and whence, passed in `data`) into an
      // absolute offset checked against `size`, and fails when it falls outside 0..size.
      const zip_int64_t to = zip_source_seek_compute_offset(s->position, s->size, data, length, &s->error);
      if (to < 0) return -1;
      s->position = static_cast<uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(s->position);
    case ZIP_SOURCE_SUPPORTS:
      // Every command handled above must be listed here; SEEK and TELL in the bitmap make the
      // source seekable for libzip.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

ZipArchive OpenZipReadOnly(FileIO& file, int& error) {
  error = ZIP_ER_OK;
  const int64_t size = file.Size();
  if (size < 0) {
    error = ZIP_ER_READ;
    return nullptr;
  }
  // Freed below by hand only while no source exists yet; after that, only freeing the source frees
  // it.
  auto* state = new FileSource;
  state->file = &file;
  state->size = static_cast<uint64_t>(size);
  zip_error_init(&state->error);
  zip_error_t failure;
  zip_error_init(&failure);
  zip_source_t* source = zip_source_function_create(&FileSourceCallback, state, &failure);
  if (source == nullptr) {
    zip_error_fini(&state->error);
    delete state;
    error = zip_error_code_zip(&failure);
    zip_error_fini(&failure);
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &failure);
  if (archive == nullptr) {
    error = zip_error_code_zip(&failure);
    zip_source_free(source);  // frees the state too
  }
  zip_error_fini(&failure);
  return ZipArchive(archive);
}

}  // namespace zurn::containers
