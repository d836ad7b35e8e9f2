// Calendar arithmetic without a time zone.
#pragma once

#include <cstdint>

namespace ek {

// Seconds from 1 January 1970 00:00 to the given date and time, all taken
// as one time scale (no time-zone or daylight adjustment).
int64_t SecondsSince1970(int year, int month, int day, int hour, int minute, int second);

}  // namespace ek
