/*
 * Tests the signature list parser. A good line is 48 hex digits in either case, then at least one
 * blank, then a name of 1 to 20 printable ASCII characters, with outer blanks and a trailing CR
 * dropped. Blank and '#' lines give neither an entry nor an error. ParseSignatureList reports the
 * 1-based line of the first bad line or of the record past the limit. FormatSignatureLine writes
 * lower-case hex and one space.
 */
#include "tools/signature_list.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zurn::tools {
namespace {

// 48 digits, 24 bytes, with lower-case digits in the first half and upper-case digits at the end.
const std::string kHex = "00112233445566778899aabbccddeeff0123456789ABCDEF";

TEST(SignatureList, ParsesGoodLines) {
  struct Case {
    std::string line;
    std::string name;
  } cases[] = {
      {kHex + " Test.A", "Test.A"},
      {kHex + " \t  Spaced Name !  \t", "Spaced Name !"},
      {"  " + kHex + " X\r", "X"},
      {kHex + " 12345678901234567890", "12345678901234567890"},
      {kHex + "\tTab.Sep", "Tab.Sep"},
  };
  for (const Case& c : cases) {
    ParsedLine p = ParseSignatureLine(c.line);
    ASSERT_TRUE(p.error.empty()) << c.line << ": " << p.error;
    ASSERT_TRUE(p.entry) << c.line;
    EXPECT_EQ(p.entry->name, c.name);
    // Bytes 9 and 10 come from lower-case "99aa", and byte 23 from upper-case "EF".
    EXPECT_EQ(p.entry->signature[0], 0x00);
    EXPECT_EQ(p.entry->signature[9], 0x99);
    EXPECT_EQ(p.entry->signature[10], 0xAA);
    EXPECT_EQ(p.entry->signature[23], 0xEF);  // upper-case digits too
  }
}

TEST(SignatureList, SkipsBlankAndCommentLines) {
  // A '#' after leading blanks still marks a comment, even when a valid signature follows.
  for (const std::string& line : std::vector<std::string>{"", "   ", "\t\r", "# comment", "   # " + kHex + " X"}) {
    ParsedLine p = ParseSignatureLine(line);
    EXPECT_TRUE(p.error.empty()) << line;
    EXPECT_FALSE(p.entry) << line;
  }
}

TEST(SignatureList, RefusesBadLines) {
  const std::string cases[] = {
      kHex.substr(0, 47) + " Short",               // 47 digits
      kHex.substr(0, 47) + "g Name",               // a non-hex digit
      kHex + "0 Name",                             // 49 digits
      kHex + "Name",                               // no blank after the digits
      kHex,                                        // no name
      kHex + "    ",                               // only blanks for a name
      kHex + " 123456789012345678901",             // 21 characters
      kHex + " Bad\x01Name",                       // control character
      kHex + " Caf\xc3\xa9",                       // not ASCII
      "Name " + kHex,                              // fields swapped
  };
  for (const std::string& line : cases) {
    ParsedLine p = ParseSignatureLine(line);
    EXPECT_FALSE(p.error.empty()) << line;
    EXPECT_FALSE(p.entry) << line;
  }
}

TEST(SignatureList, ListReportsTheLineOfTheFaultAndTheRecordLimit) {
  std::istringstream bad("# header\n\n" + kHex + " A\n" + kHex + " \n");
  std::vector<SignatureEntry> entries;
  ListError error;
  ASSERT_FALSE(ParseSignatureList(bad, 100, entries, error));
  EXPECT_EQ(error.line, 4u);

  std::istringstream three(kHex + " A\n" + kHex + " B\n#\n" + kHex + " C\n");
  ASSERT_FALSE(ParseSignatureList(three, 2, entries, error));
  EXPECT_EQ(error.line, 4u);

  std::istringstream two(kHex + " A\n" + kHex + " B");  // no final newline
  // entries is reused from the failed calls, yet it must end with exactly these two.
  ASSERT_TRUE(ParseSignatureList(two, 2, entries, error));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "B");
}

TEST(SignatureList, FormatsLowerCaseHexAndOneSpace) {
  ParsedLine p = ParseSignatureLine(kHex + "   Name With Spaces");
  ASSERT_TRUE(p.entry);
  EXPECT_EQ(FormatSignatureLine(*p.entry),
            "00112233445566778899aabbccddeeff0123456789abcdef Name With Spaces");
}

}  // namespace
}  // namespace zurn::tools
