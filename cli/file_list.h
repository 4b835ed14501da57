#pragma once
// The list of `zurn --files-from`: one path per entry, entries ended by a
// newline (or by a NUL byte with -0, for names that hold newlines).

#include <string>
#include <vector>

namespace zurn {

// Reads every entry of `source` ("-" for standard input). Empty entries are
// dropped; every other byte is kept, so a name may hold spaces, tabs and
// bytes that are not UTF-8. False, with the reason in `error`, when the list
// cannot be read.
bool ReadFileList(const std::string& source, char separator, std::vector<std::string>& entries,
                  std::string& error);

// The entries of `text`, split at `separator`, empty ones dropped.
std::vector<std::string> SplitFileList(const std::string& text, char separator);

}  // namespace zurn
