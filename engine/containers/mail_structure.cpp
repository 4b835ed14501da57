#include "engine/containers/mail_structure.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zurn::containers {

uint64_t MaxStructureLines(uint32_t maxParts) {
  // A real part has a boundary and a handful of header lines.
  return std::max<uint64_t>(uint64_t{8} * maxParts, 1000);
}

std::optional<uint32_t> FirstOverstructuredMessage(FileIO& file, bool mbox, uint64_t maxLines) {
  if (!file.Seek(0)) return std::nullopt;
  std::vector<char> buffer(64 * 1024);
  // A line's first bytes: enough for a field name and its colon.
  char start[80] = {};
  size_t startLength = 0;
  uint32_t message = 0;
  uint64_t lines = 0;
  bool anyMessage = false;

  // A header line anywhere counts, not only in a header block: a message
  // attached to a part has its header block after the part's blank line.
  const auto looksLikeField = [&] {
    for (size_t i = 0; i < startLength; ++i) {
      const char c = start[i];
      if (c == ':') return i > 0;
      if (c <= ' ' || c > '~') return false;
    }
    return false;
  };
  const auto endOfLine = [&] {
    if (mbox && startLength >= 5 && std::memcmp(start, "From ", 5) == 0) {
      if (anyMessage) ++message;
      anyMessage = true;
      lines = 0;
    } else if ((startLength >= 3 && start[0] == '-' && start[1] == '-' && start[2] != ' ' && start[2] != '\r') ||
               looksLikeField()) {
      ++lines;
    }
    startLength = 0;
    return lines > maxLines;
  };

  for (;;) {
    const int64_t got = file.Read(buffer.data(), buffer.size());
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    for (size_t i = 0; i < static_cast<size_t>(got); ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        if (endOfLine()) return message;
      } else if (startLength < sizeof start) {
        start[startLength++] = c;
      }
    }
  }
  if (startLength > 0 && endOfLine()) return message;
  return std::nullopt;
}

}  // namespace zurn::containers
