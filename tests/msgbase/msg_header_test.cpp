/*
 * Checks the byte layout of a stored message header: four text fields of 36, 36, 72 and 20 bytes,
 * then thirteen little-endian words from offset 164, 190 bytes in all. The first test pins the
 * offsets against literal numbers, and the round trip builds on that, since encode and decode
 * could otherwise share a mistake unnoticed. The rest covers text fields without a NUL, which
 * decoding preserves, IsWellFormed rejects and SetField avoids.
 */
#include "msgbase/msg_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ek {
namespace {

// The words all differ, and so do the two bytes within each of them, so swapped fields or swapped
// bytes can't cancel out. Attribute and nextReply have their top bit set to show that they are
// handled as unsigned.
MsgHeader SampleHeader() {
  MsgHeader h;
  SetField(h.from, "Ann Sender");
  SetField(h.to, "Bob Receiver");
  SetField(h.subject, "Hello there");
  SetField(h.date, "05 Jan 93  12:34:56");
  h.timesRead = 0x0102;
  h.destNode = 0x0304;
  h.origNode = 0x0506;
  h.cost = 0x0708;
  h.origNet = 0x090A;
  h.destNet = 0x0B0C;
  h.dateWrittenDate = 0x0D0E;
  h.dateWrittenTime = 0x0F10;
  h.dateArrivedDate = 0x1112;
  h.dateArrivedTime = 0x1314;
  h.replyTo = 0x1516;
  h.attribute = 0x8001;
  h.nextReply = 0xFFFE;
  return h;
}

TEST(MsgHeader, EncodesFieldsAtTheirOffsetsLittleEndian) {
  uint8_t bytes[kMsgHeaderSize];
  // A non-zero fill makes bytes that the encoder leaves alone stand out; the NUL checks below
  // would otherwise pass by luck.
  std::memset(bytes, 0xAA, sizeof bytes);
  EncodeMsgHeader(SampleHeader(), bytes);

  // Reading a field as a C string works because its text is shorter than the field and ends in a
  // NUL.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes)), "Ann Sender");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 36)), "Bob Receiver");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 72)), "Hello there");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 144)), "05 Jan 93  12:34:56");
  EXPECT_EQ(bytes[35], 0);  // unused field bytes are the field's NULs
  EXPECT_EQ(bytes[163], 0);

  struct Word {
    size_t offset;
    uint16_t value;
  };
  const Word words[] = {{164, 0x0102}, {166, 0x0304}, {168, 0x0506}, {170, 0x0708},
                        {172, 0x090A}, {174, 0x0B0C}, {176, 0x0D0E}, {178, 0x0F10},
                        {180, 0x1112}, {182, 0x1314}, {184, 0x1516}, {186, 0x8001},
                        {188, 0xFFFE}};
  for (const Word& w : words) {
    SCOPED_TRACE(w.offset);
    // Low byte first: 0x0102 at offset 164 is stored as 02, then 01.
    EXPECT_EQ(bytes[w.offset], w.value & 0xFF);
    EXPECT_EQ(bytes[w.offset + 1], w.value >> 8);
  }
}

TEST(MsgHeader, DecodeReadsBackEveryField) {
  uint8_t bytes[kMsgHeaderSize];
  EncodeMsgHeader(SampleHeader(), bytes);
  MsgHeader back;
  DecodeMsgHeader(bytes, back);
  MsgHeader want = SampleHeader();
  EXPECT_EQ(back.from, want.from);
  EXPECT_EQ(back.to, want.to);
  EXPECT_EQ(back.subject, want.subject);
  EXPECT_EQ(back.date, want.date);
  uint8_t again[kMsgHeaderSize];
  EncodeMsgHeader(back, again);
  // Encoding the decoded header again compares the words that are not checked one by one.
  EXPECT_EQ(std::memcmp(bytes, again, kMsgHeaderSize), 0);
  EXPECT_EQ(back.nextReply, 0xFFFE);
  EXPECT_EQ(back.attribute, 0x8001);
}

TEST(MsgHeader, DecodeKeepsFieldBytesWithoutNul) {
  // A grunged header: the from field is full to its last byte.
  uint8_t bytes[kMsgHeaderSize] = {};
  std::memset(bytes, 'x', 36);
  MsgHeader h;
  DecodeMsgHeader(bytes, h);
  // FieldText has to stop at the field's 36 bytes; without a NUL it must not run on into the field
  // that follows.
  EXPECT_EQ(FieldText(h.from).size(), 36u);
  EXPECT_FALSE(IsWellFormed(h));
}

// The longest allowed text is one byte less than its field, which keeps room for a NUL.
TEST(MsgHeader, WellFormedLimitsPerField) {
  struct Case {
    const char* name;
    size_t field;  // 0 from, 1 to, 2 subject, 3 date
    size_t length;
    bool wellFormed;
  };
  const Case cases[] = {
      {"from 35", 0, 35, true},     {"from 36", 0, 36, false},
      {"to 35", 1, 35, true},       {"to 36", 1, 36, false},
      {"subject 71", 2, 71, true},  {"subject 72", 2, 72, false},
      {"date 19", 3, 19, true},     {"date 20", 3, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MsgHeader h = SampleHeader();
    char* fields[] = {h.from.data(), h.to.data(), h.subject.data(), h.date.data()};
    size_t sizes[] = {h.from.size(), h.to.size(), h.subject.size(), h.date.size()};
    // Zeroing the whole field first lets c.length alone decide whether a NUL remains. The other
    // three fields keep their sample text, so they can't cause the refusal.
    std::memset(fields[c.field], 0, sizes[c.field]);
    std::memset(fields[c.field], 'a', c.length);
    EXPECT_EQ(IsWellFormed(h), c.wellFormed);
  }
}

// The text has 25 characters and the date field 20 bytes, so 19 are kept and the last byte stays
// NUL.
TEST(MsgHeader, SetFieldCutsToLeaveNul) {
  MsgHeader h;
  SetField(h.date, "0123456789012345678901234");
  EXPECT_EQ(FieldText(h.date), "0123456789012345678");
  EXPECT_TRUE(IsWellFormed(h));
}

}  // namespace
}  // namespace ek
