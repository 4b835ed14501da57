#pragma once
// GMime builds a message's whole tree of parts and headers before any of it
// can be looked at, at some hundred bytes per header line: a message of
// nothing but a million tiny parts or header lines would cost gigabytes. A
// quick pass over the file first counts, per message, the lines that can make
// structure (header lines and boundary-like lines); a message with too many
// is refused before it is parsed.

#include <cstdint>
#include <optional>

#include "engine/io/file_io.h"

namespace zurn::containers {

// Structure lines allowed in one message for a limit of `maxParts` parts.
uint64_t MaxStructureLines(uint32_t maxParts);

// The 0-based number of the first message (always 0 unless `mbox`) with more
// than `maxLines` structure lines; nullopt when there is none or the file
// cannot be read (the parser then says what it finds).
std::optional<uint32_t> FirstOverstructuredMessage(FileIO& file, bool mbox, uint64_t maxLines);

}  // namespace zurn::containers
