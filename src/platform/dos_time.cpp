// MS-DOS packed date and time words.
#include "platform/dos_time.h"

namespace ek {

uint16_t PackDosDate(int year, int month, int day) {
  // The year field holds 1980..2107; dates outside are pinned to its ends.
  if (year < 1980) return (0 << 9) | (1 << 5) | 1;
  if (year > 2107) return (127 << 9) | (12 << 5) | 31;
  return static_cast<uint16_t>(((year - 1980) << 9) | ((month & 0x0f) << 5) | (day & 0x1f));
}

uint16_t PackDosTime(int hour, int minute, int second) {
  return static_cast<uint16_t>(((hour & 0x1f) << 11) | ((minute & 0x3f) << 5) | ((second / 2) & 0x1f));
}

DosStamp PackDosStamp(const LocalTime& t) {
  DosStamp s;
  s.date = PackDosDate(t.year, t.month, t.day);
  s.time = t.year < 1980 ? 0 : PackDosTime(t.hour, t.minute, t.second);
  return s;
}

LocalTime UnpackDosStamp(DosStamp s) {
  LocalTime t;
  t.year = 1980 + (s.date >> 9);
  t.month = (s.date >> 5) & 0x0f;
  t.day = s.date & 0x1f;
  t.hour = s.time >> 11;
  t.minute = (s.time >> 5) & 0x3f;
  t.second = (s.time & 0x1f) * 2;
  return t;
}

}  // namespace ek
