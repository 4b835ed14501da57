#pragma once
// Writing a virus database image that LoadVirusDatabase reads back: the tool
// that builds the shipped database and the tests use it.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/signatures/virus_table.h"

namespace zurn {

struct DatabaseImageOptions {
  // Lengths of sections of another type written before the record section
  // (each at least 48: the header alone); the loader steps over them.
  std::vector<uint32_t> skippedSectionLengths;
};

// Appends one 48-byte section header.
void AppendSectionHeader(std::vector<uint8_t>& out, uint32_t length, uint32_t type,
                         uint16_t recordCount);

// The records as 64-byte scrambled blocks, with the key state running on from
// the first record to the last.
std::vector<uint8_t> ScrambleRecords(std::span<const VirusRecord> records);

// A whole database file. The caller keeps `records` at or below 1456.
std::vector<uint8_t> BuildDatabaseImage(std::span<const VirusRecord> records,
                                        const DatabaseImageOptions& options = {});

}  // namespace zurn
