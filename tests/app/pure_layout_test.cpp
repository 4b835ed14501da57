// The window's pure rules: the command line, the path panel's abbreviation,
// the counters panel's layouts and the result list's tab stops.

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/path_abbreviation.h"
#include "app/result_list.h"
#include "app/stats_panel_layout.h"

namespace zurn {
namespace {

TEST(QuietModeCommandLine, NeedsExactSwitchAndFileAndVirus) {
  struct Case {
    std::vector<std::string> args;
    bool quiet;
  } cases[] = {
      {{"wzurn"}, false},
      {{"wzurn", "/Q_", "C:\\A.DOC"}, false},  // the virus name is missing
      {{"wzurn", "/Q_", "C:\\A.DOC", "Test.Word6.A"}, true},
      {{"wzurn", "/Q_", "C:\\A.DOC", "Test.Word6.A", "extra"}, true},
      {{"wzurn", "/q_", "C:\\A.DOC", "Test.Word6.A"}, false},
      {{"wzurn", "/Q_x", "C:\\A.DOC", "Test.Word6.A"}, false},
      {{"wzurn", "C:\\A.DOC", "/Q_", "Test.Word6.A"}, false},
  };
  for (const Case& c : cases) {
    // The message reads c.args[1 % size], so the one-argument case prints args[0] instead of
    // reading past the end of the vector.
    EXPECT_EQ(IsQuietModeCommandLine(c.args), c.quiet) << c.args.size() << " args, " << c.args[1 % c.args.size()];
  }
}

// Ten pixels a character.
int Measure(std::string_view text) { return static_cast<int>(text.size()) * 10; }

// Measure gives 10 pixels a character, so widthChars * 10 is the width in pixels. The path has 35
// characters. Dropping WORK turns "WORK\" (5 characters) into "...\" (4), which gives 34. Dropping
// LETTERS as well gives 26. Dropping 1998 too gives 21, the first form that fits 25. The bare
// "C:\...\REPLY.DOC" has 16 characters and is returned for widths 20 and 5 alike.
TEST(PathAbbreviation, DropsLeadingComponentsUntilTheLineFits) {
  const std::string path = "C:\\WORK\\LETTERS\\1998\\JUNE\\REPLY.DOC";  // 35 characters
  struct Case {
    int widthChars;
    std::string line;
  } cases[] = {
      {35, path},
      {34, "C:\\...\\LETTERS\\1998\\JUNE\\REPLY.DOC"},
      {26, "C:\\...\\1998\\JUNE\\REPLY.DOC"},
      {25, "C:\\...\\JUNE\\REPLY.DOC"},
      {20, "C:\\...\\REPLY.DOC"},
      {5, "C:\\...\\REPLY.DOC"},  // the shortest form even when it is too wide
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AbbreviatePath(path, c.widthChars * 10, Measure), c.line) << c.widthChars;
  }
}

// At 180 pixels, 18 characters fit. "C:\...\GH\FILE.DOC" is exactly 3 + 4 + 3 + 8 = 18, while the
// full path has 22.
TEST(PathAbbreviation, ShortFirstDirectoryGoesWithTheNextComponent) {
  // The dots cover "AB\", so AB and CDEF leave together.
  EXPECT_EQ(AbbreviatePath("C:\\AB\\CDEF\\GH\\FILE.DOC", 180, Measure), "C:\\...\\GH\\FILE.DOC");
  // No backslash after the dots: everything behind them goes.
  EXPECT_EQ(AbbreviatePath("C:\\A\\FILE.DOC", 50, Measure), "C:\\...");
}

// The 160-pixel name is wider than the 10 pixels allowed, yet with no backslash there is nothing
// to drop, so it comes back unchanged.
TEST(PathAbbreviation, PathWithoutBackslashStaysWhole) {
  EXPECT_EQ(AbbreviatePath("VERYLONGNAME.DOC", 10, Measure), "VERYLONGNAME.DOC");
}

// PathPanelLine pads the display line with spaces up to kPathPanelLineLength. A path longer than
// that, here 603 characters, comes back whole and unpadded.
TEST(PathAbbreviation, LineIsPaddedTo511AndNeverCut) {
  const std::string line = PathPanelLine("C:\\", 100, Measure);
  ASSERT_EQ(line.size(), kPathPanelLineLength);
  EXPECT_EQ(line.substr(0, 3), "C:\\");
  EXPECT_EQ(line.find_first_not_of(' ', 3), std::string::npos);

  const std::string longName(600, 'X');
  const std::string longPath = "C:\\" + longName;
  EXPECT_EQ(PathPanelLine(longPath, 100000, Measure), longPath);
}

// An inactive panel gives only the three labels, even when the counters are not zero.
TEST(StatsPanelLayout, InactivePanelShowsLabelsOnly) {
  ScanStatistics stats{5, 1, 1};
  const auto items = StatsPanelLayout(false, 366, false, stats);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "Files:");
  EXPECT_EQ(items[1].text, "Viruses found:");
  EXPECT_EQ(items[2].text, "Removed:");
}

// Labels come first and values after, each with its own x. A removed count of 0xFFFFFFFF is shown
// as "-1", so the value is printed as a signed 32-bit number. Large fonts shorten "Viruses found:"
// to "Viruses:" and move every label and value except the files count.
TEST(StatsPanelLayout, BothLayoutsPlaceLabelsAndValues) {
  ScanStatistics stats{14, 2, 0xFFFFFFFFu};
  struct Expected {
    std::string text;
    int x;
  };
  const std::vector<Expected> normal = {{"Files:", 5},  {"Viruses found:", 113}, {"Removed:", 264},
                                        {"14", 47},     {"2", 213},              {"-1", 336}};
  const std::vector<Expected> large = {{"Files:", 0}, {"Viruses:", 108}, {"Removed:", 238},
                                       {"14", 47},    {"2", 178},        {"-1", 324}};
  for (bool largeFonts : {false, true}) {
    const auto items = StatsPanelLayout(largeFonts, 366, true, stats);
    const auto& expected = largeFonts ? large : normal;
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].text, expected[i].text) << largeFonts << " item " << i;
      EXPECT_EQ(items[i].x, expected[i].x) << largeFonts << " item " << i;
    }
  }
}

// Tab stops fall every 80 pixels, and a tab moves to the first stop strictly past the text before
// it. " C:\A.DOC" is 9 characters, or 90 pixels, so the next part starts at 160. "12345678" ends
// exactly on the stop at 80, yet it too moves on to 160.
TEST(ResultListTabStops, EachTabJumpsToTheNextColumn) {
  auto measure = [](const QString& text) { return static_cast<int>(text.size()) * 10; };
  const auto segments = SplitAtTabStops(QStringLiteral(" C:\\A.DOC\t - virus found !"), 80, measure);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].x, 0);
  EXPECT_EQ(segments[1].x, 160);  // the first part ends at 90
  EXPECT_EQ(segments[1].text, QStringLiteral(" - virus found !"));

  const auto leading = SplitAtTabStops(QStringLiteral("\t\"Test.Word6.A\""), 80, measure);
  ASSERT_EQ(leading.size(), 2u);
  EXPECT_EQ(leading[1].x, 80);  // a tab at the start still moves one column
  EXPECT_EQ(SplitAtTabStops(QStringLiteral("12345678\tX"), 80, measure)[1].x, 160);
}

// The measure is 6 pixels a character with a tab every 48. The long line's file part is 51
// characters, or 306 pixels. Its tab moves to 336, and " - virus found !" adds 96, for 432 pixels,
// more than the 360 allowed. The shortened line must fit within 360. At a width of 60, the
// 96-pixel outcome alone is too wide, so the line is left untouched.
TEST(FitLineToWidth, ThePathGivesWayToTheOutcome) {
  const auto measure = [](const QString& text) { return 6 * static_cast<int>(text.size()); };
  const int tab = 48;
  const auto width = [&](const QString& line) {
    const auto segments = SplitAtTabStops(line, tab, measure);
    return segments.back().x + measure(segments.back().text);
  };
  const QString longLine =
      QStringLiteral(" C:\\HOME\\ANNA\\MINUTES\\BOARD_MINUTES_WITH_MACROS.DOC\t - virus found !");
  struct Case {
    QString line;
    int width;
    QString expected;  // empty: shortened, checked below
  } cases[] = {
      {QStringLiteral(" C:\\A.DOC\t - Not infected."), 360, QStringLiteral(" C:\\A.DOC\t - Not infected.")},
      {QStringLiteral("\t\"Test.Word6.A\"      - Removed."), 360, QStringLiteral("\t\"Test.Word6.A\"      - Removed.")},
      {longLine, 360, {}},
      {longLine, 60, longLine},  // the outcome alone does not fit: left as it is
  };
  for (const Case& c : cases) {
    const QString fitted = FitLineToWidth(c.line, c.width, tab, measure);
    SCOPED_TRACE(c.line.toStdString());
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(fitted, c.expected);
      continue;
    }
    // The width is measured the way SplitAtTabStops lays the line out: the last segment's x plus
    // its text width.
    EXPECT_LE(width(fitted), c.width);
    EXPECT_TRUE(fitted.endsWith(QStringLiteral("MACROS.DOC\t - virus found !")) ||
                fitted.endsWith(QStringLiteral("\t - virus found !")));
    EXPECT_TRUE(fitted.startsWith(QStringLiteral(" C:\\")));
    EXPECT_TRUE(fitted.contains(QStringLiteral("...")));
    // The drive stays in front, the file's whole name behind the dots.
    EXPECT_TRUE(fitted.startsWith(QStringLiteral(" C:\\...")));
    // Whatever is cut, the full file name must stay directly before the tab.
    EXPECT_TRUE(fitted.contains(QStringLiteral("\\BOARD_MINUTES_WITH_MACROS.DOC\t")));
    // As much of the path as fits: one more character would not.
    EXPECT_GT(width(fitted) + 6 + tab, c.width);
  }
}

}  // namespace
}  // namespace zurn
