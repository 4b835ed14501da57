#include "app/path_abbreviation.h"

#include <algorithm>

namespace zurn {

std::string AbbreviatePath(const std::string& path, int width, const TextMeasure& measure) {
  if (measure(path) <= width) return path;
  const size_t firstSlash = path.find('\\');
  if (firstSlash == std::string::npos) return path;

  // The three characters after the first backslash become dots; when the first
  // directory name is shorter than three, the dots swallow its backslash too.
  const size_t dotsEnd = firstSlash + 4;
  std::string line = path.substr(0, firstSlash + 1) + "..." +
                     path.substr(std::min(dotsEnd, path.size()));

  // Delete up to the next backslash, so that whole components follow the dots.
  const size_t nextSlash = line.find('\\', dotsEnd);
  line.erase(dotsEnd, (nextSlash == std::string::npos ? line.size() : nextSlash) - dotsEnd);

  // Drop one leading component at a time until the line fits or only the last
  // component is left.
  while (measure(line) > width) {
    if (dotsEnd >= line.size() || line[dotsEnd] != '\\') break;
    const size_t following = line.find('\\', dotsEnd + 1);
    if (following == std::string::npos) break;
    line.erase(dotsEnd, following - dotsEnd);
  }
  return line;
}

std::string PathPanelLine(const std::string& path, int width, const TextMeasure& measure) {
  std::string line = AbbreviatePath(path, width, measure);
  if (line.size() < kPathPanelLineLength) line.resize(kPathPanelLineLength, ' ');
  return line;
}

}  // namespace zurn
