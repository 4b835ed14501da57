#include "daygate/command_line.h"

namespace zurn {
namespace {

// Only the space character separates fields; a tab belongs to the text.
constexpr char kBlank = ' ';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string CommandTailFromArguments(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += kBlank;
    tail += argv[i];
  }
  return tail;
}

std::optional<DayGateCommand> ParseCommandLine(std::string_view tail) {
  DayGateCommand result;
  size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < tail.size() && tail[pos] == kBlank) ++pos;
  };

  skipBlanks();
  // Any number of "/F=name" options; the last one counts.
  while (pos < tail.size() && tail[pos] == '/') {
    if (tail.size() - pos < 3 || (tail[pos + 1] != 'F' && tail[pos + 1] != 'f') ||
        tail[pos + 2] != '=') {
      return std::nullopt;
    }
    pos += 3;
    size_t end = tail.find(kBlank, pos);
    if (end == std::string_view::npos) end = tail.size();
    result.dataFileName = std::string(tail.substr(pos, end - pos));
    pos = end;
    skipBlanks();
  }

  if (pos >= tail.size() || !IsDigit(tail[pos])) return std::nullopt;
  const unsigned first = static_cast<unsigned>(tail[pos] - '0');
  ++pos;
  // A single digit must be followed by a blank, which the command does not keep.
  if (pos >= tail.size()) return std::nullopt;
  if (tail[pos] == kBlank) {
    result.dayCount = first;
    result.command = std::string(tail.substr(pos + 1));
    return result;
  }
  if (!IsDigit(tail[pos])) return std::nullopt;
  // Two digits: everything after them is the command, its leading blank and
  // any third digit included.
  result.dayCount = 10 * first + static_cast<unsigned>(tail[pos] - '0');
  result.command = std::string(tail.substr(pos + 1));
  return result;
}

}  // namespace zurn
