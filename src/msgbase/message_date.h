// Message date texts: the system's "DD Mon YY  HH:MM:SS" form, the date
// texts that arrive from other systems, and their MS-DOS packed date and time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/host.h"

namespace ek {

// Size of the date field of stored and packed message headers.
constexpr size_t kDateFieldSize = 20;

// Writes the current local date and time in the system's form into the field:
// 19 characters and a NUL, e.g. "05 Jan 26  13:04:59" (year modulo 100).
void FormatCurrentDate(Host& host, std::span<char, kDateFieldSize> field);

// Reads a message date field (up to its first NUL, never beyond its 20 bytes)
// and returns its packed date and time, the pair that also forms the date and
// time words of the duplicate key.
//  - "%u %s %u %u:%u:%u" (day, month word, year, hour:minute:second): a text
//    whose columns 9 and 10 are not both blanks (or with a NUL at 18 and 0xFF
//    at 19) is rewritten in the system's form, keeping the month word's first
//    three characters as written. Numbers above 99 are held by their last two
//    digits, so the rewritten field is always 19 characters and a NUL.
//  - "%s %u %s %u %u:%u" (weekday, day, month word, year, hour:minute): left
//    as it is, seconds 0.
//  - anything else: the field is replaced by the current date, and the pair
//    is the current date and time.
// Two-digit years below 80 are 2000 to 2079, years 80 to 99 are 1980 to 1999;
// larger numbers are taken plus 1900. The packing runs in 16-bit arithmetic.
DosStamp ParseMessageDate(Host& host, std::span<char, kDateFieldSize> field);

// 1 to 12 for a month abbreviation "Jan".."Dec" matched as a whole word in
// any letter case; the current calendar month for any other word.
int MonthNumber(Host& host, std::string_view word);

// The three-letter abbreviation of month 1..12 ("???" outside).
std::string_view MonthAbbreviation(int month);

// MS-DOS packed words in 16-bit arithmetic, as message dates use them:
// ((year - 1980) << 9) + (month << 5) + day and
// (hour << 11) + (minute << 5) + (second >> 1), each value taken modulo 65536.
DosStamp PackMessageStamp(uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                          uint32_t minute, uint32_t second);

// The system's date text of a given local time (as FormatCurrentDate).
void FormatDate(const LocalTime& time, std::span<char, kDateFieldSize> field);

// The packed date and time of a local time (four-digit year).
DosStamp PackLocalTime(const LocalTime& time);

// The packed current local date and time.
DosStamp CurrentStamp(Host& host);

}  // namespace ek
