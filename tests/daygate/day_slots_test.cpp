/*
 * Checks the date arithmetic behind the day gate. DayNumber counts 1 January 1980 as day 1, with
 * 365-day years and a fixed month table, and wraps at 16 bits. IsRunDue says a run is due once
 * today's number reaches the slot's number plus the day count, and a slot with no valid month
 * counts as never run. Each day count owns four bytes at dayCount * 4.
 */
#include "daygate/day_slots.h"

#include <gtest/gtest.h>

namespace zurn {
namespace {

CalendarDate D(unsigned year, unsigned month, unsigned day) {
  return {static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
}

struct DueCase {
  const char* what;
  CalendarDate last;
  unsigned days;
  CalendarDate today;
  bool due;
};

TEST(IsRunDue, CountsDaysWithoutLeapDays) {
  // For example, 1 November 2023 is 43 * 365 + 304 + 1 = 16000; adding 99 gives 16099, which is 8
  // February 2024 (44 * 365 + 31 + 8), so that day is due and 7 February is not.
  const DueCase cases[] = {
      {"never run", D(0, 0, 0), 99, D(2024, 5, 5), true},
      {"day count 0, same day", D(2024, 3, 1), 0, D(2024, 3, 1), true},
      {"day count 0, slot later than today", D(2024, 3, 2), 0, D(2024, 3, 1), false},
      {"7 days, one day short", D(2024, 3, 1), 7, D(2024, 3, 7), false},
      {"7 days, exactly", D(2024, 3, 1), 7, D(2024, 3, 8), true},
      {"7 days, later", D(2024, 3, 1), 7, D(2024, 4, 1), true},
      {"new year", D(2023, 12, 31), 1, D(2024, 1, 1), true},
      {"same day at year end", D(2023, 12, 31), 1, D(2023, 12, 31), false},
      {"over 29 February in a leap year", D(2024, 2, 28), 1, D(2024, 3, 1), true},
      {"over February in a common year", D(2023, 2, 28), 1, D(2023, 3, 1), true},
      // 29 February and 1 March share a day number.
      {"29 February to 1 March", D(2024, 2, 29), 1, D(2024, 3, 1), false},
      {"99 days across a year", D(2023, 11, 1), 99, D(2024, 2, 8), true},
      {"99 days, one short", D(2023, 11, 1), 99, D(2024, 2, 7), false},
      // Day numbers wrap modulo 65536 (in 2159): the sum wraps past today.
      {"16-bit wrap of the sum", D(2159, 7, 1), 99, D(2159, 7, 2), true},
      {"damaged month counts as never run", D(2024, 13, 1), 99, D(2024, 3, 1), true},
  };
  // In the wrap case, 1 July 2159 is 179 * 365 + 181 + 1 = 65517, and adding 99 wraps to 80,
  // already below 2 July's 65518.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsRunDue(c.last, c.days, c.today), c.due);
  }
}

TEST(DayNumber, UsesTheFixedMonthTableAndRejectsNoMonth) {
  uint16_t n = 0;
  ASSERT_TRUE(DayNumber(D(1980, 1, 1), n));
  EXPECT_EQ(n, 1);
  ASSERT_TRUE(DayNumber(D(1999, 12, 31), n));
  EXPECT_EQ(n, 19 * 365 + 334 + 31);
  ASSERT_TRUE(DayNumber(D(2160, 1, 1), n));
  // 180 * 365 + 1 = 65701, which wraps to 165.
  EXPECT_EQ(n, (180 * 365 + 1) % 65536);
  EXPECT_FALSE(DayNumber(D(2024, 0, 1), n));
  EXPECT_FALSE(DayNumber(D(2024, 13, 1), n));
}

TEST(Slots, FourBytesPerDayCountLittleEndianYearThenDayThenMonth) {
  // Day count 1 fills bytes 4 to 7 and day count 99 fills bytes 396 to 399; all other bytes stay
  // zero.
  SlotBytes bytes{};
  WriteSlot(bytes, 1, D(1999, 12, 31));
  WriteSlot(bytes, 99, D(2024, 2, 29));
  EXPECT_EQ(bytes[4], 0xCF);  // 1999 = 0x07CF
  EXPECT_EQ(bytes[5], 0x07);
  EXPECT_EQ(bytes[6], 31);
  EXPECT_EQ(bytes[7], 12);
  EXPECT_EQ(bytes[396], 0xE8);  // 2024 = 0x07E8
  EXPECT_EQ(bytes[399], 2);
  for (unsigned i : {0u, 1u, 2u, 3u, 8u, 395u}) EXPECT_EQ(bytes[i], 0) << i;

  const CalendarDate back = ReadSlot(bytes, 1);
  EXPECT_EQ(back.year, 1999);
  EXPECT_EQ(back.month, 12);
  EXPECT_EQ(back.day, 31);
  EXPECT_EQ(ReadSlot(bytes, 0).year, 0);
}

}  // namespace
}  // namespace zurn
