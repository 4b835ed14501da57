#pragma once
// Why a virus database file cannot be used, in words a user can act on. The
// loader answers only success or failure; this walks the same layout again
// and names the first fault it meets.

#include <string>

#include "engine/io/file_io.h"

namespace zurn {

// "" when the file loads and holds at least one record whose scrambled bytes
// descramble to a proper record (zero bytes after the name). Otherwise the
// reason: too short, a bad section, too many records, an empty table, or
// records that do not descramble (a file scrambled with other keys).
std::string DiagnoseVirusDatabase(FileIO& file);

}  // namespace zurn
