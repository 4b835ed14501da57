#pragma once
// Loading the scrambled virus database into a VirusTable.

#include <cstdint>
#include <string>

#include "engine/signatures/database_format.h"
#include "engine/io/file_io.h"
#include "engine/signatures/virus_table.h"

namespace zurn {

// Walks the sections of `file` from its current position to the record section
// and loads its records. Returns 0 on success, -1 on any failure; after -1 the
// table is empty.
//
// Beyond the walk itself: a section length below 48 fails (the walk would stand
// still or go backwards), a record count above 1456 fails (more than the table
// holds), and a record count of 0 loads an empty table.
int16_t LoadVirusDatabase(FileIO& file, VirusTable& table);

// Opens the database file at `databasePath` (normally "<program dir>/PXDRV1.OXD")
// for reading and loads it as above.
int16_t LoadVirusDatabase(const std::string& databasePath, VirusTable& table);

}  // namespace zurn
