#include "msgbase/message_date.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "log/log.h"
#include "base/ascii.h"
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

// The system's own form exactly, as this system and most others write it:
// "DD Mon YY  HH:MM:SS", two digits to every number, a word of three
// characters and the NUL at column 19. Such a field reads as the scanner
// reads it and is never rewritten.
bool ReadExactSystemForm(std::span<const char, kDateFieldSize> f, ReadDate& d) {
  auto digits = [&](size_t at) { return IsDigit(f[at]) && IsDigit(f[at + 1]); };
  auto wordChar = [&](size_t at) { return f[at] != '\0' && !IsWhite(f[at]); };
  if (!(digits(0) && f[2] == ' ' && wordChar(3) && wordChar(4) && wordChar(5) && f[6] == ' ' &&
        digits(7) && f[9] == ' ' && f[10] == ' ' && digits(11) && f[13] == ':' && digits(14) &&
        f[16] == ':' && digits(17) && f[19] == '\0')) {
    return false;
  }
  auto number = [&](size_t at) { return static_cast<uint32_t>((f[at] - '0') * 10 + (f[at + 1] - '0')); };
  d.day = number(0);
  d.month = std::string_view(f.data() + 3, 3);
  d.year = number(7);
  d.hour = number(11);
  d.minute = number(14);
  d.second = number(17);
  return true;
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
  if (word.size() == 3) {
    auto key = [](char a, char b, char c) {
      return static_cast<uint32_t>(static_cast<unsigned char>(AsciiLower(a))) << 16 |
             static_cast<uint32_t>(static_cast<unsigned char>(AsciiLower(b))) << 8 |
             static_cast<uint32_t>(static_cast<unsigned char>(AsciiLower(c)));
    };
    static constexpr uint32_t kKeys[12] = {
        key('j', 'a', 'n'), key('f', 'e', 'b'), key('m', 'a', 'r'), key('a', 'p', 'r'),
        key('m', 'a', 'y'), key('j', 'u', 'n'), key('j', 'u', 'l'), key('a', 'u', 'g'),
        key('s', 'e', 'p'), key('o', 'c', 't'), key('n', 'o', 'v'), key('d', 'e', 'c')};
    const uint32_t wanted = key(word[0], word[1], word[2]);
    for (int i = 0; i < 12; ++i) {
      if (kKeys[i] == wanted) return i + 1;
    }
  }
  int month = host.now().month;
  return month >= 1 && month <= 12 ? month : 1;
}

void FormatCurrentDate(Host& host, std::span<char, kDateFieldSize> field) {
  FormatDate(host.now(), field);
}

DosStamp ParseMessageDate(Host& host, std::span<char, kDateFieldSize> field) {
  ReadDate exact;
  if (ReadExactSystemForm(field, exact)) {
    return PackMessageStamp(FullYear(exact.year), static_cast<uint32_t>(MonthNumber(host, exact.month)),
                            exact.day, exact.hour, exact.minute, exact.second);
  }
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
