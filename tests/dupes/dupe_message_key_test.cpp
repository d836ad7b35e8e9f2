/*
 * Pins down what goes into the key that tells one message from another: which header bytes the CRC
 * reads, and how a packed date and time join it. Header() turns four strings into a MsgHeader, and
 * the tests compare the CRC of such headers with that of a literal string or with each other.
 * Computing the CRC can change the header it is given, which shapes how the tests pass their
 * headers.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/tag_crc.h"
#include "dupes/message_key.h"

namespace ek {
namespace {

MsgHeader Header(const std::string& from, const std::string& to, const std::string& subject,
                 const std::string& date) {
  MsgHeader h;
  SetField(h.from, from);
  SetField(h.to, to);
  SetField(h.subject, subject);
  SetField(h.date, date);
  return h;
}

const char* const kDate = "01 Feb 93  12:34:56";

// The fields are raised to upper case and joined without separators. Of the date only date[18]
// counts, which in "01 Feb 93  12:34:56" is the final 6.
TEST(DupeMessageKey, CrcRunsOverNameToSubjectAndLastDateDigit) {
  MsgHeader h = Header("John Doe", "All", "Hello", kDate);
  EXPECT_EQ(MessageKeyCrc(h), TagCrc16("JOHN DOEALLHELLO6"));
}

struct KeyPair {
  const char* what;
  MsgHeader a;
  MsgHeader b;
  bool same;
};

TEST(DupeMessageKey, EqualAndDifferentMessages) {
  const KeyPair cases[] = {
      {"letter case of the names", Header("john doe", "ALL", "hello", kDate),
       Header("JOHN DOE", "all", "HELLO", kDate), true},
      {"leading Re: prefixes", Header("A", "B", "Re: RE: re: Hello", kDate),
       Header("A", "B", "Hello", kDate), true},
      {"address after an at sign", Header("John Doe@1:2/3", "B", "S", kDate),
       Header("John Doe", "B", "S", kDate), true},
      {"date before its 19th character", Header("A", "B", "S", "02 Mar 94  11:22:36"),
       Header("A", "B", "S", kDate), true},
      {"last digit of the seconds", Header("A", "B", "S", "01 Feb 93  12:34:57"),
       Header("A", "B", "S", kDate), false},
      {"Re: without its blank", Header("A", "B", "Re:Hello", kDate),
       Header("A", "B", "Hello", kDate), false},
      {"Re: inside the subject", Header("A", "B", "Hello Re: x", kDate),
       Header("A", "B", "Hello x", kDate), false},
      {"at sign in the to name", Header("A", "B@1:2/3", "S", kDate),
       Header("A", "B", "S", kDate), false},
      {"from and to swapped", Header("A", "B", "S", kDate), Header("B", "A", "S", kDate),
       false},
  };
  // Taken by value: the table is const, while MessageKeyCrc may write into its header.
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MessageKeyCrc(c.a) == MessageKeyCrc(c.b), c.same);
  }
}

TEST(DupeMessageKey, FieldsWithoutNulAreCutAtTheirLastByte) {
  MsgHeader full;
  full.from.fill('F');
  full.to.fill('T');
  full.subject.fill('S');
  full.date.fill('9');
  MsgHeader cut = Header(std::string(35, 'F'), std::string(35, 'T'), std::string(71, 'S'),
                         std::string(19, '9'));
  // The call puts a NUL into the last byte of each field, so 36 F's count as 35, the same as in
  // the cut header.
  EXPECT_EQ(MessageKeyCrc(full), MessageKeyCrc(cut));
  EXPECT_EQ(full.from[35], '\0');
  EXPECT_EQ(full.to[35], '\0');
  EXPECT_EQ(full.subject[71], '\0');
  EXPECT_EQ(full.date[19], '\0');
  EXPECT_EQ(full.date[18], '9');
}

TEST(DupeMessageKey, KeyCarriesThePackedPair) {
  MsgHeader h = Header("A", "B", "S", kDate);
  // Date and time come from the stamp, not from the header's text.
  DupeKey key = MakeMessageKey(h, DosStamp{0x1A41, 0x645C});
  EXPECT_EQ(key.crc, TagCrc16("ABS6"));
  EXPECT_EQ(key.date, 0x1A41);
  EXPECT_EQ(key.time, 0x645C);
}

}  // namespace
}  // namespace ek
