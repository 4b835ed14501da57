#pragma once
// The 400 bytes of the data file: one 4-byte slot per day count 0..99 holding
// the date of the last run (16-bit little-endian year, day, month; year 0 =
// never run), and the day numbers that decide whether a run is due.

#include <array>
#include <cstdint>

namespace zurn {

struct CalendarDate {
  uint16_t year = 0;
  uint8_t month = 0;  // 1..12
  uint8_t day = 0;    // 1..31
};

constexpr unsigned kSlotCount = 100;
constexpr unsigned kSlotSize = 4;
constexpr unsigned kDataFileSize = kSlotCount * kSlotSize;  // 400

using SlotBytes = std::array<uint8_t, kDataFileSize>;

// Day number without leap days, in unsigned 16-bit arithmetic (wraps modulo
// 65536); only differences matter. Returns nothing for a month outside 1..12.
bool DayNumber(const CalendarDate& date, uint16_t& dayNumber);

CalendarDate ReadSlot(const SlotBytes& bytes, unsigned dayCount);
void WriteSlot(SlotBytes& bytes, unsigned dayCount, const CalendarDate& date);

// True when the command of this day count may run today: never run, or at
// least dayCount days (by day number) since the recorded date.
bool IsRunDue(const CalendarDate& lastRun, unsigned dayCount, const CalendarDate& today);

}  // namespace zurn
