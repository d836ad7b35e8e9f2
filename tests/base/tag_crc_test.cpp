#include "base/tag_crc.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ek
