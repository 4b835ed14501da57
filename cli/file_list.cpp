#include "cli/file_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zurn {
namespace {

bool ReadAll(int fd, std::string& text, std::string& error) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

std::vector<std::string> SplitFileList(const std::string& text, char separator) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) entries.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

bool ReadFileList(const std::string& source, char separator, std::vector<std::string>& entries,
                  std::string& error) {
  std::string text;
  if (source == "-") {
    if (!ReadAll(STDIN_FILENO, text, error)) return false;
  } else {
    const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    const bool ok = ReadAll(fd, text, error);
    close(fd);
    if (!ok) return false;
  }
  entries = SplitFileList(text, separator);
  return true;
}

}  // namespace zurn
