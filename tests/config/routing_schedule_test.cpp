/*
 * Checks ScheduleApplies, which decides whether a sched line holds for a given moment. The moment
 * is built by At, reduced by ScheduleDayOf and compared with the line's day word and time window,
 * unless a tag is given, which then decides alone. The host is there to catch messages about
 * unreadable times.
 */
#include "config/routing_schedule.h"

#include <gtest/gtest.h>

#include "support/fault_host.h"

namespace ek {
namespace {

LocalTime At(int weekday, int hour, int minute) {
  LocalTime t;
  t.year = 2026;
  t.weekday = weekday;
  t.hour = hour;
  t.minute = minute;
  // The half minute makes the end of a window visible: At(kTuesday, 17, 30) is already past a
  // window closing at 17:30.
  t.second = 30;
  return t;
}

constexpr int kSunday = 0, kTuesday = 2, kSaturday = 6;

struct ScheduleCase {
  const char* rest;  // the sched line after "sched "
  LocalTime when;
  bool applies;
};

// No tag is passed, so days and times decide. Day words are found inside longer ones: "monwedfri"
// covers Wednesday, weekday 3.
TEST(ScheduleApplies, DayWordsAndTimeWindows) {
  const ScheduleCase cases[] = {
      {"day all\n", At(kTuesday, 3, 0), true},
      {"day all 08:00\n", At(kTuesday, 3, 0), true},  // a single time is not compared
      {"night all 22:00 06:00\n", At(kTuesday, 23, 0), false},  // no wrap past midnight
      {"night all 22:00 06:00\n", At(kTuesday, 3, 0), false},
      {"day all 08:00 17:30\n", At(kTuesday, 8, 0), true},
      {"day all 08:00 17:30\n", At(kTuesday, 17, 30), false},  // 17:30:30 is past 17:30:00
      {"day all 08:00 17:30\n", At(kTuesday, 7, 59), false},
      {"x weekend\n", At(kTuesday, 12, 0), true},  // holds "week"
      {"x wkend\n", At(kTuesday, 12, 0), false},
      {"x wkend\n", At(kSaturday, 12, 0), true},
      {"x week\n", At(kSunday, 12, 0), false},
      {"x monwedfri\n", At(3, 12, 0), true},
      {"x tue\n", At(kTuesday, 12, 0), true},
      {"x tue\n", At(kSunday, 12, 0), false},
      {"x\n", At(kTuesday, 12, 0), false},  // no days word
      // A time without minutes is the full hour.
      {"x all 12 13\n", At(kTuesday, 12, 59), true},
      {"x all 12 13\n", At(kTuesday, 13, 0), false},
      {"x all 12: 13:\n", At(kTuesday, 12, 10), true},
  };
  FaultHost host;
  for (const ScheduleCase& c : cases) {
    EXPECT_EQ(ScheduleApplies(host, c.rest, std::nullopt, ScheduleDayOf(c.when), 1), c.applies)
        << c.rest << " at " << c.when.weekday << " " << c.when.hour << ":" << c.when.minute;
  }
  EXPECT_EQ(host.console(), "");
}

// The tag must equal the whole name, so "nightly" does not answer to "night". A matching name
// applies even outside its days and hours.
TEST(ScheduleApplies, TagDecidesAlone) {
  FaultHost host;
  ScheduleDay today = ScheduleDayOf(At(kTuesday, 12, 0));
  std::optional<std::string> tag = "night";
  EXPECT_TRUE(ScheduleApplies(host, "night wkend 01:00 02:00\n", tag, today, 1));
  EXPECT_FALSE(ScheduleApplies(host, "day all\n", tag, today, 1));
  EXPECT_FALSE(ScheduleApplies(host, "nightly all\n", tag, today, 1));
}

// A lone ":" has no hour and is refused, unlike "12:" above. The second time is checked too, even
// when the first is good, and the message quotes the line number passed in.
TEST(ScheduleApplies, TimeWordWithoutNumberNeverMatches) {
  FaultHost host;
  ScheduleDay today = ScheduleDayOf(At(kTuesday, 12, 0));
  EXPECT_FALSE(ScheduleApplies(host, "x all noon\n", std::nullopt, today, 4));
  EXPECT_EQ(host.console(), "Bad time 'noon' in line #4 of routing file.\n");
  host.clearConsole();
  EXPECT_FALSE(ScheduleApplies(host, "x all 08:00 :\n", std::nullopt, today, 5));
  EXPECT_EQ(host.console(), "Bad time ':' in line #5 of routing file.\n");
}

}  // namespace
}  // namespace ek
