/*
 * Builds the framed notice as code page 437 bytes: every row is 58 bytes (5 spaces, a border, 51
 * inside, a border), and the title row takes the command's capitalised first word over its blanks.
 */
#include "daygate/notice.h"

#include <algorithm>

namespace zurn {
namespace {

// Frame bytes stay in code page 437 here; Cp437ToUtf8 turns them into terminal text when the
// notice is shown.
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr size_t kFrameInnerWidth = 51;
// Zero-based column of the word in the second line, and the room before the border.
constexpr size_t kWordColumn = 44;
constexpr size_t kWordRoom = 13;

std::string Indent() { return std::string(5, ' '); }

}  // namespace

std::string FirstWordInCapitals(std::string_view command) {
  // Only the space counts as a blank, so a tab stays part of the word, and an all-blank command
  // gives an empty word.
  size_t start = command.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  size_t end = command.find(' ', start);
  if (end == std::string_view::npos) end = command.size();
  std::string word(command.substr(start, end - start));
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return word;
}

std::string BuildNotice(std::string_view command) {
  const std::string top = Indent() + kTopLeft + std::string(kFrameInnerWidth, kHorizontal) + kTopRight;
  std::string title = Indent() + kVertical + " DAYGATE:     Now is the time to run:" +
                      std::string(14, ' ') + kVertical;
  const std::string wait = Indent() + kVertical + std::string(7, ' ') +
                           "Please wait while program is running ..." + std::string(4, ' ') +
                           kVertical;
  const std::string bottom =
      Indent() + kBottomLeft + std::string(kFrameInnerWidth, kHorizontal) + kBottomRight;

  const std::string word = FirstWordInCapitals(command);
  // The replaced span and the inserted text have the same length, so the row stays 58 bytes:
  // BACKUP.SH covers positions 44 to 52, and an empty word changes nothing.
  title.replace(kWordColumn, std::min(word.size(), kWordRoom), word, 0, kWordRoom);

  return top + "\r\n" + title + "\r\n" + wait + "\r\n" + bottom + "\r\n" + "\a\a";
}

}  // namespace zurn
