#include "base/tag_crc.h"

#include <gtest/gtest.h>

#include <string>

namespace ek {
namespace {

TEST(TagCrc16, CheckValueOfCrc16Arc) { EXPECT_EQ(TagCrc16("123456789"), 0xBB3D); }

TEST(TagCrc16, EmptyTextGivesInitialValue) { EXPECT_EQ(TagCrc16(""), 0); }

TEST(TagCrc16, CaseOfLettersDoesNotMatter) {
  EXPECT_EQ(TagCrc16("fido.general_chat"), TagCrc16("FIDO.GENERAL_CHAT"));
  EXPECT_EQ(TagCrc16("MiXeD"), TagCrc16("MIXED"));
  EXPECT_NE(TagCrc16("FIDO"), TagCrc16("FIDO2"));
}

TEST(TagCrc16, OnlyAsciiLettersAreRaised) {
  // Bytes above 0x7F and punctuation are fed unchanged: "[" is not "{".
  EXPECT_NE(TagCrc16("{"), TagCrc16("["));
  EXPECT_NE(TagCrc16("\xe4"), TagCrc16("\xc4"));
}

TEST(TagCrc16, RunningCrcEqualsWholeText) {
  EXPECT_EQ(Crc16Upper(Crc16Upper(0, "12345"), "6789"), 0xBB3D);
}

// The CRC a byte at a time, bit by bit, as the polynomial defines it.
uint16_t BitwiseCrc16Upper(uint16_t crc, std::string_view bytes) {
  for (char ch : bytes) {
    const char c = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    crc = static_cast<uint16_t>(crc ^ static_cast<uint8_t>(c));
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

TEST(TagCrc16, LongTextsGiveTheSameCrcAsOneByteAtATime) {
  // Every byte value, both letter cases, and every length across several
  // eight-byte steps, from a running CRC that is not 0.
  std::string text;
  for (int n = 0; n < 600; ++n) text += static_cast<char>((n * 37 + n / 256) & 0xFF);
  for (size_t length = 0; length <= 40; ++length) {
    for (size_t at = 0; at + length <= text.size(); at += 97) {
      const std::string_view piece = std::string_view(text).substr(at, length);
      EXPECT_EQ(Crc16Upper(0x1234, piece), BitwiseCrc16Upper(0x1234, piece)) << length << " at " << at;
    }
  }
  EXPECT_EQ(Crc16Upper(0, text), BitwiseCrc16Upper(0, text));
  EXPECT_EQ(Crc16Upper(Crc16Upper(0, text.substr(0, 301)), text.substr(301)), BitwiseCrc16Upper(0, text));
}

}  // namespace
}  // namespace ek
