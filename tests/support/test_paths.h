#pragma once
// Where tests find the real documents, the sources and the built programs, and
// a temporary folder that removes itself.

#include <cstdint>
#include <string>
#include <vector>

namespace zurn::test {

std::string CorpusDir();  // the real office documents beside the repository
std::string SourceDir();  // the repository's root
std::string BinDir();     // where the build puts the programs and PXDRV1.OXD

// A whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
// Writes a whole file, making the folders above it.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace zurn::test
