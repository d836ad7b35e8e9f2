#include "msgbase/message_date.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "log/log.h"
#include "base/text_edit.h"

namespace ek {

namespace {

constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The scanf-like reader of a date field: numbers are unsigned decimals (held
// up to 2^32 - 1), words are runs of non-white characters, white space before
// a number or word is skipped, literal characters must follow at once.
class DateScanner {
 public:
  explicit DateScanner(std::string_view text) : text_(text) {}

  bool number(uint32_t& out) {
    skipWhite();
    size_t start = pos_;
    uint64_t value = 0;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) {
      value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text_[pos_] - '0'),
                                 std::numeric_limits<uint32_t>::max());
      ++pos_;
    }
    out = static_cast<uint32_t>(value);
    return pos_ > start;
  }

  bool word(std::string_view& out) {
    skipWhite();
    size_t start = pos_;
    while (pos_ < text_.size() && !IsWhite(text_[pos_])) ++pos_;
    out = text_.substr(start, pos_ - start);
    return pos_ > start;
  }

  bool literal(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

 private:
  void skipWhite() {
    while (pos_ < text_.size() && IsWhite(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

struct ReadDate {
  std::string_view month;
  uint32_t day = 0, year = 0, hour = 0, minute = 0, second = 0;
};

bool ReadSystemForm(std::string_view text, ReadDate& d) {
  DateScanner s(text);
  return s.number(d.day) && s.word(d.month) && s.number(d.year) && s.number(d.hour) &&
         s.literal(':') && s.number(d.minute) && s.literal(':') && s.number(d.second);
}

bool ReadWeekdayForm(std::string_view text, ReadDate& d) {
  DateScanner s(text);
  std::string_view weekday;
  d.second = 0;
  return s.word(weekday) && s.number(d.day) && s.word(d.month) && s.number(d.year) &&
         s.number(d.hour) && s.literal(':') && s.number(d.minute);
}

// Two-digit years 0..79 are 2000..2079, 80..99 are 1980..1999; larger
// numbers keep the plus-1900 reading.
uint32_t FullYear(uint32_t year) { return year < 80 ? 2000 + year : 1900 + year; }

// Writes the system's 19-character form and its NUL. Every number is held by
// its last two digits, so the text never outgrows the field.
void WriteSystemForm(std::span<char, kDateFieldSize> field, uint32_t day,
                     std::string_view month, uint32_t year, uint32_t hour, uint32_t minute,
                     uint32_t second) {
  std::string monthText(month.substr(0, 3));
  std::string text = Format("%02u %3.3s %02u  %02u:%02u:%02u", day % 100, monthText.c_str(),
                            year % 100, hour % 100, minute % 100, second % 100);
  std::fill(field.begin(), field.end(), '\0');
  std::copy_n(text.begin(), std::min(text.size(), kDateFieldSize - 1), field.begin());
}

}  // namespace

std::string_view MonthAbbreviation(int month) {
  return month >= 1 && month <= 12 ? kMonths[month - 1] : std::string_view("???");
}

DosStamp PackMessageStamp(uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                          uint32_t minute, uint32_t second) {
  // Unsigned 32-bit arithmetic cut to 16 bits gives the 16-bit sums and left
  // shifts; the right shift needs the seconds cut to 16 bits first.
  DosStamp stamp;
  stamp.date = static_cast<uint16_t>(((year - 1980u) << 9) + (month << 5) + day);
  stamp.time = static_cast<uint16_t>((hour << 11) + (minute << 5) +
                                     (static_cast<uint16_t>(second) >> 1));
  return stamp;
}

void FormatDate(const LocalTime& t, std::span<char, kDateFieldSize> field) {
  WriteSystemForm(field, static_cast<uint32_t>(t.day), MonthAbbreviation(t.month),
                  static_cast<uint32_t>(t.year), static_cast<uint32_t>(t.hour),
                  static_cast<uint32_t>(t.minute), static_cast<uint32_t>(t.second));
}

DosStamp PackLocalTime(const LocalTime& t) {
  return PackMessageStamp(static_cast<uint32_t>(t.year), static_cast<uint32_t>(t.month),
                          static_cast<uint32_t>(t.day), static_cast<uint32_t>(t.hour),
                          static_cast<uint32_t>(t.minute), static_cast<uint32_t>(t.second));
}

DosStamp CurrentStamp(Host& host) { return PackLocalTime(host.now()); }

int MonthNumber(Host& host, std::string_view word) {
  for (int i = 0; i < 12; ++i) {
    if (EqualsNoCase(word, kMonths[i])) return i + 1;
  }
  int month = host.now().month;
  return month >= 1 && month <= 12 ? month : 1;
}

void FormatCurrentDate(Host& host, std::span<char, kDateFieldSize> field) {
  FormatDate(host.now(), field);
}

DosStamp ParseMessageDate(Host& host, std::span<char, kDateFieldSize> field) {
  const char* nul = static_cast<const char*>(std::memchr(field.data(), '\0', field.size()));
  std::string_view text(field.data(), nul ? static_cast<size_t>(nul - field.data()) : field.size());

  ReadDate d;
  if (ReadSystemForm(text, d)) {
    uint32_t month = static_cast<uint32_t>(MonthNumber(host, d.month));
    bool misplaced = field[9] != ' ' || field[10] != ' ';
    bool marked = field[18] == '\0' && static_cast<unsigned char>(field[19]) == 0xFF;
    DosStamp stamp =
        PackMessageStamp(FullYear(d.year), month, d.day, d.hour, d.minute, d.second);
    if (misplaced || marked) {
      // The month word points into the field: keep a copy before rewriting.
      std::string monthWord(d.month.substr(0, 3));
      WriteSystemForm(field, d.day, monthWord, d.year, d.hour, d.minute, d.second);
    }
    return stamp;
  }
  if (ReadWeekdayForm(text, d)) {
    uint32_t month = static_cast<uint32_t>(MonthNumber(host, d.month));
    return PackMessageStamp(FullYear(d.year), month, d.day, d.hour, d.minute, 0);
  }
  LocalTime now = host.now();
  FormatDate(now, field);
  return PackLocalTime(now);
}

}  // namespace ek
