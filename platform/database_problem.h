#pragma once
// Whether a virus database file on the host can be used, and if not, why.

#include <string>

namespace zurn {

// "" when the database file at `path` can be used; otherwise the reason
// (the system's word for a missing or unreadable file, a short file, a bad
// section, an empty table, a wrong scrambling).
std::string DatabaseProblem(const std::string& path);

}  // namespace zurn
