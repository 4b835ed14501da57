// The virus list: numbered lines in byte order, each name once, blank-led
// names left out, the removability column and the total; the table unchanged.

#include "app/virus_list_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>

#include "tests/support/test_records.h"

namespace zurn {
namespace {

TEST(VirusListDialog, NumberedSortedOnceEachWithTheTotal) {
  VirusTable table;
  const char* names[] = {"Test.Word6.B", "Test.Word6.A", "Test.Word6.B", " Hidden.Name",
                         "Test.X!.Keep", "Test.Exc!l.A", "Abc",          "abc"};
  uint32_t seed = 1;
  for (const char* name : names) table.records.push_back(test::MakeRecord(test::SeededSignature(seed++), name));
  const VirusTable before = table;

  TVirusListDialog dialog(table, nullptr);
  std::vector<QString> lines;
  for (int i = 0; i < dialog.list()->count(); ++i) lines.push_back(dialog.list()->item(i)->text());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(dialog.total()->text(), QStringLiteral("6"));
  const char* expected[][2] = {
      {"    1. Abc", "Removable"},          {"    2. Test.Exc!l.A", "Non-removable"},  // 9th '!'
      {"    3. Test.Word6.A", "Removable"}, {"    4. Test.Word6.B", "Removable"},
      {"    5. Test.X!.Keep", "Non-removable"},  // 7th '!'
      {"    6. abc", "Removable"},
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const qsizetype tab = lines[i].indexOf(QLatin1Char('\t'));
    ASSERT_GT(tab, 0) << i;
    EXPECT_EQ(lines[i].left(tab).trimmed(), QString::fromLatin1(expected[i][0]).trimmed()) << i;
    EXPECT_TRUE(lines[i].startsWith(QString::fromLatin1(expected[i][0]) + QLatin1Char(' '))) << i;
    EXPECT_EQ(lines[i].mid(tab + 1), QString::fromLatin1(expected[i][1])) << i;
  }
  EXPECT_EQ(dialog.list()->currentRow(), 0);

  // The scanner's table keeps its records, names paired with their signatures.
  ASSERT_EQ(table.records.size(), before.records.size());
  for (size_t i = 0; i < table.records.size(); ++i) {
    EXPECT_EQ(table.records[i].Name(), before.records[i].Name());
    EXPECT_EQ(table.records[i].signature, before.records[i].signature);
  }

  const VirusTable empty;
  TVirusListDialog none(empty, nullptr);
  EXPECT_EQ(none.list()->count(), 0);
  EXPECT_EQ(none.total()->text(), QStringLiteral("0"));
}

TEST(VirusListLine, NumberWidthBlanksToTheColumnAndTab) {
  auto perCharacter = [](const QString& text) { return static_cast<int>(text.size()) * 6; };
  // 200 pixels are 33 characters here: blanks until the line is 34 long.
  const QString first = VirusListLine(1, "Test.Word6.A", perCharacter);
  EXPECT_EQ(first, QStringLiteral("    1. Test.Word6.A") + QString(34 - 19, QLatin1Char(' ')) +
                       QStringLiteral("\tRemovable"));
  EXPECT_TRUE(VirusListLine(10, "A", perCharacter).startsWith(QStringLiteral("   10. A ")));
  // A name past the column still gets its one blank.
  const std::string wide(20, 'W');
  EXPECT_TRUE(VirusListLine(1, wide, [](const QString& t) { return static_cast<int>(t.size()) * 20; })
                  .endsWith(QString::fromStdString(wide) + QStringLiteral(" \tRemovable")));
}

}  // namespace
}  // namespace zurn
