/*
 * Places each day count's last-run date in a 4-byte slot and compares leap-free day numbers to
 * decide whether that count's command is due.
 */
#include "daygate/day_slots.h"

namespace zurn {
namespace {

constexpr uint16_t kDaysBeforeMonth[12] = {0,   31,  59,  90,  120, 151,
                                           181, 212, 243, 273, 304, 334};
constexpr uint16_t kBaseYear = 1980;

}  // namespace

bool DayNumber(const CalendarDate& date, uint16_t& dayNumber) {
  if (date.month < 1 || date.month > 12) return false;
  const uint16_t years = static_cast<uint16_t>(date.year - kBaseYear);
  // For 15 March 2024 this gives 44 x 365 + 59 + 15 = 16134; with no leap days, 29 February and 1
  // March 2024 both give 16120.
  dayNumber = static_cast<uint16_t>(years * 365u + kDaysBeforeMonth[date.month - 1] + date.day);
  return true;
}

CalendarDate ReadSlot(const SlotBytes& bytes, unsigned dayCount) {
  // A day count of 7 uses bytes 28 to 31: year low byte, year high byte, day, month; the modulo
  // keeps any count inside the 400 bytes.
  const unsigned at = (dayCount % kSlotCount) * kSlotSize;
  CalendarDate date;
  date.year = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  date.day = bytes[at + 2];
  date.month = bytes[at + 3];
  return date;
}

void WriteSlot(SlotBytes& bytes, unsigned dayCount, const CalendarDate& date) {
  const unsigned at = (dayCount % kSlotCount) * kSlotSize;
  bytes[at] = static_cast<uint8_t>(date.year & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(date.year >> 8);
  bytes[at + 2] = date.day;
  bytes[at + 3] = date.month;
}

bool IsRunDue(const CalendarDate& lastRun, unsigned dayCount, const CalendarDate& today) {
  if (lastRun.year == 0) return true;
  uint16_t last = 0;
  uint16_t now = 0;
  // The program writes only real dates; a slot whose month is no month was
  // damaged from outside and counts as never run.
  if (!DayNumber(lastRun, last)) return true;
  if (!DayNumber(today, now)) return true;
  // A last run at 16134 with dayCount 7 gives 16141, so the run is due from that day number on; a
  // today earlier than the recorded date is not due.
  const uint16_t dueFrom = static_cast<uint16_t>(last + dayCount);
  return dueFrom <= now;
}

}  // namespace zurn
