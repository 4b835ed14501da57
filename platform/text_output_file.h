#pragma once
// A file written through the C library's buffer that remembers the first
// write, flush or close that failed (a full disk often shows only at flush or
// close), so that its owner can say a lost record instead of passing it over.

#include <cstdio>
#include <string>
#include <string_view>

namespace zurn {

class TextOutputFile {
 public:
  TextOutputFile() = default;
  ~TextOutputFile();
  TextOutputFile(const TextOutputFile&) = delete;
  TextOutputFile& operator=(const TextOutputFile&) = delete;

  // fopen modes ("wb", "ab", "we", ...). Closes what was open and forgets its
  // failure. False, errno set, when the file cannot be opened.
  bool Open(const std::string& path, const char* mode);
  bool IsOpen() const { return file_ != nullptr; }
  void Write(std::string_view bytes);
  void Flush();
  void Close();
  // The errno value of the first failure since Open; 0 while all reached the file.
  int WriteError() const { return writeError_; }

 private:
  void NoteFailure();
  std::FILE* file_ = nullptr;
  int writeError_ = 0;
};

}  // namespace zurn
