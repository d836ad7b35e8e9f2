/*
 * Formats the Via control lines from the main address, the run's start time and the program
 * version. Both line builders take the run's start through ViaTimeText, not the current time.
 */
#include "netmail/via_line.h"

#include "base/format.h"
#include "base/version.h"
#include "msgbase/message_date.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

std::string ViaTimeText(const LocalTime& time) {
  const char* weekday = (time.weekday >= 0 && time.weekday < 7) ? kWeekdays[time.weekday] : "???";
  std::string_view month = MonthAbbreviation(time.month);
  // The width of 3 for the day also supplies the blank after the month, which keeps the text at 16
  // characters for one or two digits.
  return Format("%.3s %.3s%3d %.2d:%.2d", weekday, std::string(month).c_str(), time.day, time.hour,
                time.minute);
}

std::string ForwardViaLine(const RunState& run) {
  const NetAddress& main = run.cfg.mainAddress;
  return Format("\x01Via EK %d:%d/%d, %.16s (v%d.%02d)\r", main.zone, main.net, main.node,
                ViaTimeText(run.opt.startTime).c_str(), kVersionMajor, kVersionMinor);
}

std::string MappedViaLine(const RunState& run, std::string_view direction, int point) {
  const NetAddress& main = run.cfg.mainAddress;
  return Format("\x01Via EK %d:%d/%d, %.16s Mapped %.*s Point %d (v%d.%02d)\r", main.zone,
                main.net, main.node, ViaTimeText(run.opt.startTime).c_str(),
                static_cast<int>(direction.size()), direction.data(), point, kVersionMajor,
                kVersionMinor);
}

}  // namespace ek
