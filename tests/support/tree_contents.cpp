/*
 * Maps each regular file below a folder, by its path relative to that folder, to its bytes; the
 * sorted map lets two trees be compared with ==.
 */
#include "tests/support/tree_contents.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zurn::test {

std::map<std::string, std::string> TreeContents(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[fs::relative(e.path(), root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

}  // namespace zurn::test
