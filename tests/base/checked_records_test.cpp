/*
 * Writes fields into a body, frames bodies as records in one string and reads both back.
 * NextCheckedRecord moves the offset it is given past each record it accepts, so one offset walks
 * the file.
 */
#include "base/checked_records.h"

#include <gtest/gtest.h>

namespace ek {
namespace {

TEST(CheckedRecords, FieldsReadBackAndADamagedRecordEndsTheFile) {
  std::string body;
  PutField16(body, 0xBEEF);
  PutField32(body, 0x12345678);
  PutFieldText(body, "Outbound\\00fa0014.OUT");
  std::string file;
  AppendCheckedRecord(file, 'P', body);
  AppendCheckedRecord(file, 'C', "");
  AppendCheckedRecord(file, 'P', body);

  size_t at = 0;
  CheckedRecord record;
  ASSERT_TRUE(NextCheckedRecord(file, at, record));
  EXPECT_EQ(record.kind, 'P');
  FieldReader fields(record.body);
  EXPECT_EQ(fields.get16(), 0xBEEF);
  EXPECT_EQ(fields.get32(), 0x12345678u);
  EXPECT_EQ(fields.text(), "Outbound\\00fa0014.OUT");
  EXPECT_TRUE(fields.ok());

  std::string damaged = file;
  // Turns the empty record's stored length from zero into something else.
  damaged[at + 1] ^= 1;  // the length of the second record
  size_t next = at;
  EXPECT_FALSE(NextCheckedRecord(damaged, next, record));
  size_t third = at + kCheckedRecordOverhead;  // after the empty second record
  EXPECT_FALSE(NextCheckedRecord(std::string_view(file).substr(0, file.size() - 1), third, record));
  // Set again, so the good read does not depend on where the failed one left the offset.
  third = at + kCheckedRecordOverhead;
  EXPECT_TRUE(NextCheckedRecord(file, third, record));
  EXPECT_EQ(third, file.size());
}

TEST(CheckedRecords, ReadingPastABodyFails) {
  std::string body;
  PutField16(body, 7);
  FieldReader fields(body);
  EXPECT_EQ(fields.get32(), 7u);
  EXPECT_FALSE(fields.ok());
  const std::string longerBody = body + "x";
  FieldReader longer(longerBody);
  longer.get16();
  EXPECT_FALSE(longer.ok());  // a byte left over
  // The explicit 5 keeps the zero byte, and the split literal stops "abc" from joining the hex
  // escape. The stored length 5 exceeds the three bytes that follow.
  const std::string shortText("\x05\x00" "abc", 5);
  FieldReader text(shortText);
  EXPECT_EQ(text.text(), "");
  EXPECT_FALSE(text.ok());
}

}  // namespace
}  // namespace ek
