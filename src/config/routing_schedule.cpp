#include "config/routing_schedule.h"

#include "base/format.h"
#include "base/text_edit.h"

namespace ek {

namespace {

// The next word at pos (white space delimited), stepping over it and the
// white space after it.
std::string_view NextWord(std::string_view text, size_t& pos) {
  size_t start = SkipWhite(text, pos);
  size_t end = WordEnd(text, start);
  pos = SkipWhite(text, end);
  return text.substr(start, end - start);
}

// A decimal number with an optional sign, saturated; false without digits.
bool ReadNumber(std::string_view text, size_t& pos, long& value) {
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos >= text.size() || !IsDigit(text[pos])) return false;
  value = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    if (value < 1000000) value = value * 10 + (text[pos] - '0');
  }
  if (negative) value = -value;
  return true;
}

// Seconds after midnight of "hh:mm"; the minutes are 0 when no colon and
// number follow the hours. False when the word does not begin with a number.
bool ReadTime(std::string_view word, long& seconds) {
  size_t pos = 0;
  long hours = 0;
  long minutes = 0;
  if (!ReadNumber(word, pos, hours)) return false;
  if (pos < word.size() && word[pos] == ':') {
    ++pos;
    if (!ReadNumber(word, pos, minutes)) minutes = 0;
  }
  seconds = hours * 3600 + minutes * 60;
  return true;
}

}  // namespace

ScheduleDay ScheduleDayOf(const LocalTime& start) {
  static const char* const kDays[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
  int weekday = (start.weekday >= 0 && start.weekday < 7) ? start.weekday : 0;
  ScheduleDay day;
  day.dayName = kDays[weekday];
  day.dayWord = (weekday == 0 || weekday == 6) ? "wkend" : "week";
  day.secondsOfDay = start.hour * 3600 + start.minute * 60 + start.second;
  return day;
}

bool ScheduleApplies(Host& host, std::string_view rest, const std::optional<std::string>& tag,
                     const ScheduleDay& today, int lineNumber) {
  size_t pos = 0;
  std::string_view tagWord = NextWord(rest, pos);
  if (tag) return tagWord == *tag;

  std::string_view days = NextWord(rest, pos);
  if (days.find("all") == std::string_view::npos &&
      days.find(today.dayName) == std::string_view::npos &&
      days.find(today.dayWord) == std::string_view::npos) {
    return false;
  }
  if (pos >= rest.size()) return true;

  long start = 0;
  long end = 0;
  std::string_view startWord = NextWord(rest, pos);
  if (!ReadTime(startWord, start)) {
    host.print(Format("Bad time '%.*s' in line #%d of routing file.\n",
                      static_cast<int>(startWord.size()), startWord.data(), lineNumber));
    return false;
  }
  // A single time is not compared with the clock.
  if (pos >= rest.size()) return true;
  std::string_view endWord = NextWord(rest, pos);
  if (!ReadTime(endWord, end)) {
    host.print(Format("Bad time '%.*s' in line #%d of routing file.\n",
                      static_cast<int>(endWord.size()), endWord.data(), lineNumber));
    return false;
  }
  return start <= today.secondsOfDay && today.secondsOfDay <= end;
}

}  // namespace ek
