#pragma once
// The names of the viruses the database handles, for the virus list: sorted by
// their bytes, each once, without the names that begin with a blank. Built on a
// copy, so the table the scanner uses stays as it is.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/signatures/virus_table.h"

namespace zurn {

// Sorts the names in place (unsigned byte order), removes duplicates, then
// drops the leading names that begin with a space. Returns how many of the
// first names form the list; the rest are left-overs.
int16_t BuildVirusNameList(std::vector<std::string>& names);

// The list for a table: a copy of its names passed through BuildVirusNameList.
std::vector<std::string> VirusNameList(const VirusTable& table);

// "Non-removable" when the 7th or the 9th character of the name is '!'.
bool IsListedNonRemovable(const std::string& name);

}  // namespace zurn
