/*
 * Checks the binary layout of a packet: the header at its front, and the packed messages, which
 * consist of a fixed part and five NUL-terminated strings. Encoding is compared with literal
 * bytes, and decoding is run on hand-made or freshly encoded data. The message tests then cut the
 * data short to show what the reader reports when strings are incomplete.
 */
#include "msgbase/packet_header.h"

#include <gtest/gtest.h>

#include <cstring>

#include "msgbase/packed_message.h"

namespace ek {
namespace {

TEST(PacketHeaderTest, EncodesEveryFieldAtItsOffset) {
  PacketHeader h;
  h.origNode = 0x0102;
  h.destNode = 0x0304;
  h.year = 1993;
  h.month = 11;
  h.day = 31;
  h.hour = 23;
  h.minute = 59;
  h.second = 58;
  h.baud = 0;
  h.origNet = 0x0506;
  h.destNet = 0x0708;
  h.productCode = 0x29;
  h.revision = 1;
  SetPacketPassword(h, "SECRET123");  // cut to 8
  h.origZone = 2;
  h.destZone = 0xFFFF;
  uint8_t out[kPacketHeaderSize];
  EncodePacketHeader(h, out);
  // Words are little-endian, so 1993 = 0x07C9 appears as C9 07. The 2 at offset 18 is the packet
  // type, which the test does not set itself.
  const uint8_t expected[kPacketHeaderSize] = {
      0x02, 0x01, 0x04, 0x03, 0xC9, 0x07, 11, 0, 31, 0, 23, 0, 59, 0, 58, 0, 0, 0, 2, 0,
      0x06, 0x05, 0x08, 0x07, 0x29, 1, 'S', 'E', 'C', 'R', 'E', 'T', '1', '2', 2, 0,
      0xFF, 0xFF};  // the rest zero
  EXPECT_EQ(0, std::memcmp(expected, out, kPacketHeaderSize));

  PacketHeader back;
  DecodePacketHeader(out, back);
  EXPECT_EQ(back.origNode, h.origNode);
  EXPECT_EQ(back.destZone, 0xFFFF);
  EXPECT_EQ(back.year, 1993);
  // The password fills its 8 bytes without a NUL, so the length has to be given.
  EXPECT_EQ(std::string(back.password.data(), 8), "SECRET12");
  // The word at offset 16, here the baud field, is 0; the type 2.2 test below has 2 there.
  EXPECT_FALSE(back.isType22());
}

// In this form the words at offsets 4 and 6, year and month in the plain form, hold the points.
// Encoding must give back the same bytes, including domains that fill their 8 bytes without a NUL.
TEST(PacketHeaderTest, Type22ReadsPointsAndDomains) {
  uint8_t in[kPacketHeaderSize] = {};
  in[4] = 7;    // origPoint
  in[6] = 9;    // destPoint
  in[16] = 2;   // sub-version
  in[18] = 2;
  std::memcpy(in + 38, "fidonet!", 8);  // not NUL-terminated
  std::memcpy(in + 46, "othernet", 8);
  in[54] = 0xAA;
  PacketHeader h;
  DecodePacketHeader(in, h);
  EXPECT_TRUE(h.isType22());
  EXPECT_EQ(h.origPoint(), 7);
  EXPECT_EQ(h.destPoint(), 9);
  EXPECT_EQ(std::string(h.origDomain.data(), 8), "fidonet!");
  EXPECT_EQ(std::string(h.destDomain.data(), 8), "othernet");
  EXPECT_EQ(h.productData[0], 0xAA);
  uint8_t again[kPacketHeaderSize];
  EncodePacketHeader(h, again);
  EXPECT_EQ(0, std::memcmp(in, again, kPacketHeaderSize));
}

TEST(PackedMessageTest, AppendsFixedPartAndFiveStrings) {
  PackedMsgHeader h;
  h.origNode = 1;
  h.destNode = 2;
  h.origNet = 3;
  h.destNet = 4;
  h.attribute = 0x8001;
  h.cost = 5;
  std::string out;
  AppendPackedMessage(out, h, "D", "T", "F", "S", "X\r");
  const char expected[] = "\x02\0\x01\0\x02\0\x03\0\x04\0\x01\x80\x05\0D\0T\0F\0S\0X\r";
  // The literal's own terminator serves as the NUL of the text, hence sizeof and not the string
  // length.
  EXPECT_EQ(out, std::string(expected, sizeof expected));  // includes the final NUL
}

TEST(PackedMessageTest, FindsStringsOnlyWhenTheirNulLiesInTheData) {
  std::string m;
  AppendPackedMessage(m, PackedMsgHeader{}, "01 Jan 93  00:00:00", "to", "from", "subj", "text");
  PackedMessageView v;
  ASSERT_TRUE(ReadPackedMessage(m.data(), m.data() + m.size(), v));
  ASSERT_TRUE(v.complete());
  EXPECT_STREQ(v.to, "to");
  EXPECT_STREQ(v.from, "from");
  EXPECT_STREQ(v.subject, "subj");
  EXPECT_STREQ(v.text, "text");
  // The end lies just past the text's NUL, where following data would begin.
  EXPECT_EQ(v.end, m.data() + m.size());

  // Cut before the text's NUL: every string but the text is found.
  ASSERT_TRUE(ReadPackedMessage(m.data(), m.data() + m.size() - 1, v));
  EXPECT_FALSE(v.complete());
  // The text pointer is set although its NUL is missing, so a non-null pointer is not enough;
  // complete() has to be asked before the text is used as a C string.
  EXPECT_NE(v.text, nullptr);
  // Cut inside the date: nothing after it.
  ASSERT_TRUE(ReadPackedMessage(m.data(), m.data() + 20, v));
  // The fixed part takes 14 bytes and the date with its NUL another 20, so a cut at 20 leaves 6
  // characters of the date and no start for the next string.
  EXPECT_EQ(v.to, nullptr);
  EXPECT_EQ(v.text, nullptr);
  // The fixed part alone is not a message.
  EXPECT_FALSE(ReadPackedMessage(m.data(), m.data() + kPackedFixedSize, v));
  // One byte after the fixed part is enough for success, which therefore says nothing about the
  // strings.
  EXPECT_TRUE(ReadPackedMessage(m.data(), m.data() + kPackedFixedSize + 1, v));
  EXPECT_EQ(NextPackedString(m.data() + m.size(), m.data() + m.size()), nullptr);
}

}  // namespace
}  // namespace ek
