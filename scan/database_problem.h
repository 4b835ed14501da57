#pragma once
// Whether a virus database file on the host can be used, and if not, why.

#include <string>

#include "engine/signatures/virus_table.h"

namespace zurn {

// "" when the database file at `path` can be used; otherwise the reason
// (the system's word for a missing or unreadable file, a short file, a bad
// section, an empty table, a wrong scrambling).
std::string DatabaseProblem(const std::string& path);

// The same judgement, and when the file can be used its records loaded into
// `table` from the bytes judged (the file is read once). "" on success.
std::string LoadUsableDatabase(const std::string& path, VirusTable& table);

}  // namespace zurn
