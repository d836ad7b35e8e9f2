// Dates and times as the host reports them: broken-down local time and the
// MS-DOS packed date and time words of file stamps.
#pragma once

#include <cstdint>

namespace ek {

// MS-DOS packed date and time words.
struct DosStamp {
  uint16_t date = 0;  // bits 15-9 year-1980, 8-5 month, 4-0 day
  uint16_t time = 0;  // bits 15-11 hour, 10-5 minute, 4-0 seconds/2
};

// Broken-down local time.
struct LocalTime {
  int year = 1980;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 0 = Sunday
  int hundredths = 0;
};

uint16_t PackDosDate(int year, int month, int day);
uint16_t PackDosTime(int hour, int minute, int second);
DosStamp PackDosStamp(const LocalTime& t);
// The fields of a packed stamp (weekday and hundredths left 0).
LocalTime UnpackDosStamp(DosStamp stamp);

}  // namespace ek
