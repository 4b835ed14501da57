/*
 * Runs the olefile lister script under python3 on a compound file and parses its output into a map
 * from stream path to "size\thex". The byte-vector overload writes a temporary file and passes its
 * path on; DescribeStream formats expected contents in the same shape, so a test compares strings
 * directly.
 */
#include "tests/support/olefile_listing.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "tests/support/test_paths.h"

namespace zurn::test {

int64_t OlefileListing::SizeOf(const std::string& path) const {
  const auto it = streams.find(path);
  if (it == streams.end()) return -1;
  // The stored text is "size\thex", so the size is everything before the first tab: "12\t00ff..."
  // gives 12.
  return std::stoll(it->second.substr(0, it->second.find('\t')));
}

OlefileListing ListWithOlefile(const std::string& path) {
  const std::string command = "/usr/bin/python3 '" + SourceDir() +
                              "/tests/support/list_streams.py' '" + path + "'";
  OlefileListing listing;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return listing;
  std::string output;
  std::array<char, 65536> chunk{};
  size_t n;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), n);
  const int raw = pclose(pipe);
  // A child killed by a signal reports -1, the same as a lister that never ran.
  listing.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const auto tab = line.find('\t');
    // Only the first tab splits: the path is before it and the size and hex stay together; lines
    // without a tab are dropped.
    if (tab != std::string::npos) listing.streams[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return listing;
}

OlefileListing ListWithOlefile(const std::vector<uint8_t>& bytes) {
  TempDir dir;
  const std::string path = dir / "document.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return ListWithOlefile(path);
}

std::string DescribeStream(const std::vector<uint8_t>& bytes) {
  static const char* kHex = "0123456789abcdef";
  std::string s = std::to_string(bytes.size()) + "\t";
  // Each byte becomes two lowercase hex digits, high nibble first: {0x1F} gives "1\t1f".
  for (uint8_t b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

}  // namespace zurn::test
