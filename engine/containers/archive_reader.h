#pragma once
// Archives and compressed files read through libarchive: tar, cpio, 7z, cab,
// rar, and gzip, bzip2, xz, lzma, lzip, zstd, lz4 and compress streams (a
// compressed single file yields its one member). Zip has a reader of its own.

#include <span>

#include "engine/containers/container_reader.h"

namespace zurn::containers {

// Each kind the reader knows by its first bytes.
bool LooksLikeTar(std::span<const uint8_t> head);
bool LooksLikeCpio(std::span<const uint8_t> head);
bool LooksLike7z(std::span<const uint8_t> head);
bool LooksLikeCab(std::span<const uint8_t> head);
bool LooksLikeRar(std::span<const uint8_t> head);
bool LooksCompressed(std::span<const uint8_t> head);  // gzip, bzip2, xz, lzma, lzip, zstd, lz4, compress

// Every member of the archive (or the one of a compressed file), in archive
// order; a member's name is its path in the archive.
ReadOutcome ReadArchive(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit);

}  // namespace zurn::containers
