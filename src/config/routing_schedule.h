// Choosing the schedule of the routing configuration file: by the tag given
// on the command line, or by day of week and time of day.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace ek {

// Today as the sched lines name it: the day ("sun", "mon", ...) and the day
// word ("wkend" on Saturday and Sunday, "week" on the other days).
struct ScheduleDay {
  std::string dayName;
  std::string dayWord;
  int secondsOfDay = 0;  // the time of day of the run's start
};

ScheduleDay ScheduleDayOf(const LocalTime& start);

// Whether the sched line whose words follow `rest` (the text after "sched"
// and the blanks after it) is the schedule to carry out. With a tag only the
// tag word counts; without one the days word and the optional start and end
// times (hh:mm, the window taken on the run's day, never past midnight). A
// time word without a number makes the line not apply, after a console
// message naming the line.
bool ScheduleApplies(Host& host, std::string_view rest, const std::optional<std::string>& tag,
                     const ScheduleDay& today, int lineNumber);

}  // namespace ek
