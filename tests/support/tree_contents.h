#pragma once
// The bytes of every regular file below a folder, to compare what two runs
// left behind.

#include <map>
#include <string>

namespace zurn::test {

// Relative path ('/'-separated) -> the file's bytes.
std::map<std::string, std::string> TreeContents(const std::string& root);

}  // namespace zurn::test
