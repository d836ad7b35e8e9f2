/*
 * Checks how a 20-byte message date field is read into packed DOS date and time words, how loose
 * spellings are rewritten into "dd Mon yy  hh:mm:ss", and how the current date is printed.
 * ParseMessageDate returns the pair and may also change the field in place, so the tests look at
 * both. An unreadable field, or a month word without a match, takes its value from the host's
 * clock, which the fixture pins to keep the results fixed. PackMessageStamp is tested without the
 * fixture, as it works on plain numbers.
 */
#include "msgbase/message_date.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "base/format.h"
#include "run/run_state.h"
#include "support/fault_host.h"

namespace ek {
namespace {

using Field = std::array<char, kDateFieldSize>;

// Up to 20 raw bytes, the rest NUL.
Field MakeField(std::string_view bytes) {
  Field f{};
  // The view carries its own length, so a std::string can bring NULs inside it, while a char
  // pointer ends at its first NUL. Twenty or more bytes leave the field without a NUL, which some
  // cases rely on.
  for (size_t i = 0; i < bytes.size() && i < f.size(); ++i) f[i] = bytes[i];
  return f;
}

class MessageDate : public ::testing::Test {
 protected:
  MessageDate() {
    host.setNow(LocalTime{2026, 7, 4, 9, 5, 3});
  }
  // Declared ahead of run, because members are built in this order and run takes the host in its
  // initializer.
  FaultHost host;
  RunState run{host};
};

// The pinned clock: 04 Jul 2026 09:05:03.
constexpr uint16_t kNowDate = 0x5CE4;
// 9 << 11 is 0x4800, 5 << 5 is 0xA0 and 3 seconds halve to 1. The date word is built alike: 2026 -
// 1980 = 46, shifted by 9 is 0x5C00, plus 7 << 5 for July and 4 for the day.
constexpr uint16_t kNowTime = 0x48A1;
const std::string kNowText = "04 Jul 26  09:05:03";

// 05 Jan 93 12:34:56 packs as (13 << 9) + (1 << 5) + 5 = 0x1A25 and (12 << 11) + (34 << 5) + 28 =
// 0x645C. An unmatched month packs as July, 0x1AE5, but its word stays in the text. For "January"
// the two part ways: the whole word finds no match, so the pair says July, while the rewritten
// field is cut to "Jan".
TEST_F(MessageDate, ParsesRewritesAndPacks) {
  struct Case {
    const char* name;
    std::string field;  // raw bytes
    std::string after;  // raw bytes expected afterwards
    uint16_t date, time;
  };
  // In the wide cases the parts are added, so carries show in the result. Year 1993 is not below
  // 80 and gets 1900 added: (3893 - 1980) << 9 is 0xF200 in 16 bits, and 0x20 + 123 makes it
  // 0xF29B. 100:200:300 gives 0x2000 + 0x1900 + 0x96 = 0x3996.
  const Case cases[] = {
      {"system form kept", "05 Jan 93  12:34:56", "05 Jan 93  12:34:56", 0x1A25, 0x645C},
      {"short day and one blank rewritten", "5 Jan 93 12:34:56", "05 Jan 93  12:34:56",
       0x1A25, 0x645C},
      {"weekday form kept, seconds 0", "Tue 5 Jan 93 12:34", "Tue 5 Jan 93 12:34", 0x1A25,
       0x6440},
      {"lower-case month kept", "05 jan 93  12:34:56", "05 jan 93  12:34:56", 0x1A25, 0x645C},
      {"rewrite keeps month letter case", "5 jAN 93 1:2:3", "05 jAN 93  01:02:03", 0x1A25,
       0x0841},
      {"unknown month gives current month", "05 Xyz 93  12:34:56", "05 Xyz 93  12:34:56",
       0x1AE5, 0x645C},
      {"full month name is no abbreviation", "05 January 93 1:2:3", "05 Jan 93  01:02:03",
       0x1AE5, 0x0841},
      {"no blanks needed around the month", "05Jan 93 12:34:56", "05 Jan 93  12:34:56",
       0x1A25, 0x645C},
      // Two-digit years: 80..99 are 1980..1999, below 80 are 2000..2079.
      {"year 79", "01 Mar 79  08:00:00", "01 Mar 79  08:00:00", 0xC661, 0x4000},
      {"year 80", "01 Mar 80  08:00:00", "01 Mar 80  08:00:00", 0x0061, 0x4000},
      {"year 99", "01 Mar 99  08:00:00", "01 Mar 99  08:00:00", 0x2661, 0x4000},
      {"year 00", "01 Mar 00  08:00:00", "01 Mar 00  08:00:00", 0x2861, 0x4000},
      {"year 26", "15 Mar 26  08:00:00", "15 Mar 26  08:00:00", 0x5C6F, 0x4000},
      {"weekday form year 26", "Sun 15 Mar 26 08:00", "Sun 15 Mar 26 08:00", 0x5C6F, 0x4000},
      // 0xFF after a NUL at column 18 asks for a rewrite.
      {"marker rewritten", std::string("05 Jan 93  12:34:5\0\xFF", 20), "05 Jan 93  12:34:05",
       0x1A25, 0x6442},
      // A field without NUL is read within its 20 bytes.
      {"no NUL, columns right", "05 Jan 93  12:34:567", "05 Jan 93  12:34:567", 0x1A25, 0x655B},
      // Numbers above 99 are held by their last two digits; the pair uses
      // them as read, in 16-bit arithmetic.
      {"wide numbers rewritten", "123 Jan 1993 7:8:9", "23 Jan 93  07:08:09", 0xF29B, 0x3904},
      {"wide numbers, no NUL", "1 Jan 93 100:200:300", "01 Jan 93  00:00:00", 0x1A21, 0x3996},
      // Anything else becomes the current date.
      {"garbage", "hello world", kNowText, kNowDate, kNowTime},
      {"empty field", "", kNowText, kNowDate, kNowTime},
      {"no seconds, no weekday", "05 Jan 93 12:34", kNowText, kNowDate, kNowTime},
      {"signed number", "-5 Jan 93  12:34:56", kNowText, kNowDate, kNowTime},
      {"binary bytes", std::string("\x01\x02\xFF\x80 12", 8), kNowText, kNowDate, kNowTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field field = MakeField(c.field);
    DosStamp stamp = ParseMessageDate(run.host, field);
    // Compares all 20 bytes, so leftovers of a longer spelling behind the new NUL would show.
    EXPECT_EQ(field, MakeField(c.after));
    EXPECT_EQ(stamp.date, c.date);
    EXPECT_EQ(stamp.time, c.time);
  }
}

TEST_F(MessageDate, RewrittenFieldAlwaysEndsWithNulInsideItsBytes) {
  const char* inputs[] = {"123 Jan 1993 7:8:9", "1 Jan 93 100:200:300", "99999 x 99999 9:9:9",
                          "1 J 1 1:1:1"};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    Field field = MakeField(input);
    ParseMessageDate(run.host, field);
    // Day 2, month 3, year 2 and time 8 columns, with 1, 1 and 2 blanks between them, make 19,
    // which leaves byte 19 for the NUL.
    EXPECT_EQ(FieldText(field).size(), 19u);
    EXPECT_EQ(field[19], '\0');
    // The rewritten text is in the system's form and stays as it is.
    Field again = field;
    // The pair comes from the rewritten text, not from the first parse: a day read as 123 packs
    // differently from the 23 the field holds afterwards.
    DosStamp first = ParseMessageDate(run.host, again);
    EXPECT_EQ(again, field);
    EXPECT_EQ(ParseMessageDate(run.host, again).date, first.date);
  }
  Field shortWord = MakeField("1 J 1 1:1:1");
  ParseMessageDate(run.host, shortWord);
  // A one-letter month is right-aligned in three columns, so the year and time keep their places.
  EXPECT_EQ(FieldText(shortWord), "01   J 01  01:01:01");
}

// The weekday forms carry no seconds and count as 12:34:00.
TEST_F(MessageDate, SameDateInEitherFormGivesTheSamePair) {
  const char* forms[] = {"05 Jan 93  12:34:00", "5 jan 93 12:34:00", "Tue 05 Jan 93 12:34",
                         "Tue 5  JAN 93 12:34", "05 Jan 93 12:34:01"};
  Field reference = MakeField(forms[0]);
  DosStamp want = ParseMessageDate(run.host, reference);
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    Field field = MakeField(form);
    DosStamp got = ParseMessageDate(run.host, field);
    EXPECT_EQ(got.date, want.date);
    EXPECT_EQ(got.time, want.time);  // seconds 0 and 1 pack alike
  }
}

// A field in the system's form, two digits to every number, gives the pair
// that a loose spelling of the same date gives, and stays as it is; the loose
// spelling is rewritten into it.
TEST_F(MessageDate, SystemFormAndLooseSpellingAgree) {
  const char* months[] = {"Jan", "feb", "MAR", "aPr", "May", "Jun", "jul", "Aug",
                          "Sep", "OCT", "Nov", "Dec", "Xyz", "j4N", "J\xE4n"};
  // 0 and 99 are no calendar days, yet they must not turn the field into the current date: two
  // digits are enough, and both spellings pack the same overflow.
  const unsigned days[] = {0, 1, 9, 10, 31, 99};
  const unsigned years[] = {0, 26, 79, 80, 99};
  const unsigned times[][3] = {{0, 0, 0}, {12, 34, 56}, {23, 59, 59}, {99, 99, 99}, {7, 8, 1}};
  for (const char* month : months) {
    for (unsigned day : days) {
      for (unsigned year : years) {
        for (const auto& t : times) {
          // The loose text has one blank before the time where this one has two, so it needs a
          // rewrite even when all its numbers have two digits.
          const std::string exact = Format("%02u %s %02u  %02u:%02u:%02u", day, month, year, t[0], t[1], t[2]);
          const std::string loose = Format("%u %s %u %u:%u:%u", day, month, year, t[0], t[1], t[2]);
          SCOPED_TRACE(exact);
          Field exactField = MakeField(exact);
          Field looseField = MakeField(loose);
          const DosStamp fromExact = ParseMessageDate(run.host, exactField);
          const DosStamp fromLoose = ParseMessageDate(run.host, looseField);
          EXPECT_EQ(exactField, MakeField(exact));
          EXPECT_EQ(looseField, MakeField(exact));
          EXPECT_EQ(fromExact.date, fromLoose.date);
          EXPECT_EQ(fromExact.time, fromLoose.time);
        }
      }
    }
  }
}

// A prefix such as "Ja" or a longer word such as "Sept" must fall back to July, not match the
// nearest month.
TEST_F(MessageDate, MonthNumberMatchesWholeAbbreviationsInAnyCase) {
  struct Case {
    const char* word;
    int month;
  };
  const Case cases[] = {{"Jan", 1}, {"feb", 2}, {"MAR", 3}, {"aPr", 4}, {"May", 5},
                        {"Jun", 6}, {"Jul", 7}, {"Aug", 8}, {"Sep", 9}, {"Oct", 10},
                        {"Nov", 11}, {"dec", 12},
                        // No match: the current month of the pinned clock.
                        {"Ja", 7}, {"Janu", 7}, {"", 7}, {"Sept", 7}, {"J\xE4n", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(MonthNumber(run.host, c.word), c.month);
  }
}

TEST_F(MessageDate, FormatCurrentDatePrintsTwoDigitYearAndTwoBlanks) {
  Field field;
  // Filled with a visible character so that an unwritten byte, or a missing NUL at the end, fails
  // the comparison.
  field.fill('x');
  FormatCurrentDate(run.host, field);
  EXPECT_EQ(field, MakeField(kNowText));

  host.setNow(LocalTime{2005, 12, 31, 23, 59, 58});
  FormatCurrentDate(run.host, field);
  EXPECT_EQ(field, MakeField("31 Dec 05  23:59:58"));
  // (25 << 9) + (12 << 5) + 31 is 0x339F, and the time is (23 << 11) + (59 << 5) + 29 = 0xBF7D.
  EXPECT_EQ(CurrentStamp(run.host).date, 0x339F);
  EXPECT_EQ(CurrentStamp(run.host).time, 0xBF7D);
}

// 1905 is 75 years before 1980, and -75 << 9 is 0x6A00 in 16 bits, plus 0x25 for 5 January.
// Seconds of 0x10002 are cut to 2 and halve to 1; halving first would give 0x8001.
TEST(PackMessageStamp, PacksIn16BitArithmetic) {
  struct Case {
    const char* name;
    uint32_t year, month, day, hour, minute, second;
    uint16_t date, time;
  };
  const Case cases[] = {
      {"ordinary", 1993, 12, 31, 23, 59, 58, 0x1B9F, 0xBF7D},
      {"odd seconds halve down", 1980, 1, 1, 0, 0, 59, 0x0021, 0x001D},
      {"year before 1980 wraps", 1905, 1, 5, 0, 0, 0, 0x6A25, 0x0000},
      {"seconds cut to 16 bits before halving", 1980, 1, 1, 0, 0, 0x10002, 0x0021, 0x0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosStamp s = PackMessageStamp(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(s.date, c.date);
    EXPECT_EQ(s.time, c.time);
  }
}

}  // namespace
}  // namespace ek
