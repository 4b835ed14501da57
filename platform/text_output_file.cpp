/*
 * Wraps a C stdio stream and keeps the errno of its first failed write, flush or close until Open
 * resets it.
 */
#include "platform/text_output_file.h"

#include <cerrno>

namespace zurn {

TextOutputFile::~TextOutputFile() { Close(); }

bool TextOutputFile::Open(const std::string& path, const char* mode) {
  Close();
  writeError_ = 0;
  file_ = std::fopen(path.c_str(), mode);
  return file_ != nullptr;
}

void TextOutputFile::NoteFailure() {
  // A failure without errno is still recorded, as EIO, so WriteError is never 0 after one.
  if (writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
}

void TextOutputFile::Write(std::string_view bytes) {
  if (file_ != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) NoteFailure();
}

void TextOutputFile::Flush() {
  if (file_ != nullptr && std::fflush(file_) != 0) NoteFailure();
}

void TextOutputFile::Close() {
  if (file_ == nullptr) return;
  if (std::fclose(file_) != 0) NoteFailure();
  file_ = nullptr;
}

}  // namespace zurn
