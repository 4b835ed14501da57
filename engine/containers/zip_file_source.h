#pragma once
// A libzip source that reads through the engine's FileIO, so a zip is read
// where it lies (a file on disk or bytes in memory) and never copied whole.

#include <zip.h>

#include <memory>

#include "engine/io/file_io.h"

namespace zurn::containers {

struct ZipArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipArchiveCloser>;

// Opens `file` (read only) as a zip. `file` must outlive the archive. On
// failure: nullptr, and `error` holds libzip's code (ZIP_ER_*).
ZipArchive OpenZipReadOnly(FileIO& file, int& error);

}  // namespace zurn::containers
