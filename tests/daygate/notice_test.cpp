/*
 * Checks the notice printed before a due command: four CR LF lines in a frame of code page 437 box
 * characters, then two bell characters. The second line shows the command's first word in
 * capitals, cut or padded to 13 positions so that the right border stays at byte 58. Cp437ToUtf8
 * turns each byte into one code point for display.
 */
#include "daygate/notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daygate/cp437.h"

namespace zurn {
namespace {

// Splits the notice at CR LF; what follows the last line end is the tail.
std::vector<std::string> Lines(const std::string& notice, std::string& tail) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each line ends where a CR LF begins, and the search restarts two bytes further on.
  for (size_t end; (end = notice.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(notice.substr(start, end - start));
  }
  tail = notice.substr(start);
  return lines;
}

TEST(Notice, FramedFourLinesWithTheCommandWordThenTwoBells) {
  std::string tail;
  const auto lines = Lines(BuildNotice("  echo hello"), tail);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(tail, "\a\a");
  EXPECT_EQ(lines[0], "     \xDA" + std::string(51, '\xC4') + "\xBF");
  EXPECT_EQ(lines[1], "     \xB3 DAYGATE:     Now is the time to run: ECHO         \xB3");
  EXPECT_EQ(lines[2], "     \xB3       Please wait while program is running ...    \xB3");
  EXPECT_EQ(lines[3], "     \xC0" + std::string(51, '\xC4') + "\xD9");
}

TEST(Notice, WordIsCutAtTheBorderAndOnlyAsciiLettersAreCapitalised) {
  struct Case {
    const char* command;
    const char* shown;  // the 13 positions before the right border
  };
  // The word runs to the first blank, so punctuation such as ';' stays in it; byte 0xE4 is kept as
  // it is, because only a to z are raised.
  const Case cases[] = {
      {"", "             "},
      {"   ", "             "},
      {"/usr/bin/zurn-scan -r /home", "/USR/BIN/ZURN"},
      {"abcdefghijklm", "ABCDEFGHIJKLM"},
      {"x1_\xE4z;ls", "X1_\xE4Z;LS     "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::string tail;
    const auto lines = Lines(BuildNotice(c.command), tail);
    ASSERT_EQ(lines.size(), 4u);
    // 58 bytes: the 44-byte prefix, 13 word positions and the border.
    ASSERT_EQ(lines[1].size(), 58u);
    EXPECT_EQ(lines[1].substr(44, 13), c.shown);
    EXPECT_EQ(lines[1].substr(0, 44), "     \xB3 DAYGATE:     Now is the time to run: ");
    EXPECT_EQ(lines[1].back(), '\xB3');
  }
}

TEST(Cp437ToUtf8, TranslatesTheUpperHalfOneCharacterPerByte) {
  EXPECT_EQ(Cp437ToUtf8("abc\r\n\a"), "abc\r\n\a");
  EXPECT_EQ(Cp437ToUtf8("\xDA\xC4\xBF\xB3\xC0\xD9"), "┌─┐│└┘");
  EXPECT_EQ(Cp437ToUtf8("\x80\x9E\xE1\xFF"), "Ç₧ß\u00A0");

  // Every byte becomes exactly one code point, so a cut word keeps the frame whole.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp437ToUtf8(all);
  size_t codePoints = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so counting all the other bytes counts
  // code points.
  for (char c : utf8) codePoints += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_EQ(codePoints, 256u);
}

}  // namespace
}  // namespace zurn
