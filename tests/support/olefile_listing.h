#pragma once
// An independent compound-file reader's view of a document: python3-olefile
// run through tests/support/list_streams.py.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zurn::test {

// Exit status of the lister when the interpreter has no olefile: skip.
inline constexpr int kOlefileMissing = 3;

struct OlefileListing {
  int status = -1;  // 0 accepted, 2 refused, kOlefileMissing, -1 not run
  std::map<std::string, std::string> streams;  // path -> "size\thex"

  // Size of the stream at `path` as the reader sees it; -1 when it lists none.
  int64_t SizeOf(const std::string& path) const;
};

// Lists the compound file at `path`.
OlefileListing ListWithOlefile(const std::string& path);
// Writes `bytes` to a temporary file and lists it.
OlefileListing ListWithOlefile(const std::vector<uint8_t>& bytes);

// "size\thex" as the lister prints a stream's contents.
std::string DescribeStream(const std::vector<uint8_t>& bytes);

}  // namespace zurn::test
