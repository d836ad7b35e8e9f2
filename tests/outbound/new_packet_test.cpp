/*
 * Checks how a new packet is made: the password lookup, the header bytes and the file that
 * CreateEmptyPacket writes. A new packet is 60 bytes, a 58-byte header and a two-byte end mark.
 * Where none can be made, CreateEmptyPacket returns null and leaves no partial file behind.
 */
#include "outbound/new_packet.h"

#include <gtest/gtest.h>

#include <string>

#include "outbound/outbound_fixture.h"

namespace ek {
namespace {

class NewPacket : public OutboundTest {
 protected:
  // The entries probe the lookup: 2:250/3 and 1:250/3 differ in the zone alone, and the password
  // of 2:250/4 is longer than the eight bytes of the field.
  NewPacket() {
    run.cfg.passwords = {PasswordEntry{{2, 250, 3, 0}, "secret"},
                         PasswordEntry{{2, 250, 4, 0}, "toolongpass"},
                         PasswordEntry{{1, 250, 3, 0}, "other"}};
  }
};

TEST_F(NewPacket, PasswordOnlyForExactlyTheNode) {
  std::array<char, 8> field;
  // The filler shows whether the lookup wrote to the field: without a match it stays, with one the
  // rest of the field is padded with zeros.
  field.fill('x');
  EXPECT_EQ(LookupPacketPassword(run.cfg, 2, 250, 5, field), 0);
  EXPECT_EQ(std::string(field.data(), 8), "xxxxxxxx");  // untouched
  EXPECT_EQ(LookupPacketPassword(run.cfg, 2, 250, 3, field), 1);
  EXPECT_EQ(std::string(field.data(), 8), std::string("secret\0\0", 8));
  EXPECT_EQ(LookupPacketPassword(run.cfg, 1, 250, 3, field), 1);
  EXPECT_EQ(std::string(field.data(), 8), std::string("other\0\0\0", 8));
  EXPECT_EQ(LookupPacketPassword(run.cfg, 2, 250, 4, field), 1);
  EXPECT_EQ(std::string(field.data(), 8), "toolongp");  // cut to eight
}

TEST_F(NewPacket, HeaderBytesFieldByField) {
  const PacketHeader header =
      NewPacketHeader(run.cfg, {2, 250, 1, 0}, {2, 250, 3, 0}, LocalTime{2026, 12, 31, 23, 58, 59});
  const std::string bytes = EmptyPacketBytes(header);
  ASSERT_EQ(bytes.size(), 60u);
  struct Field {
    size_t offset;
    uint16_t value;
  };
  // Words are stored low byte first. The month counts from zero, so December is 11, while the day
  // stays 31.
  const Field words[] = {
      {0, 1},     {2, 3},  {4, 2026}, {6, 11},      {8, 31},  {10, 23}, {12, 58},
      {14, 59},   {16, 0}, {18, 2},   {20, 250},    {22, 250}, {34, 2}, {36, 2},
  };
  for (const Field& f : words) EXPECT_EQ(WordAt(bytes, f.offset), f.value) << "offset " << f.offset;
  EXPECT_EQ(static_cast<uint8_t>(bytes[24]), 0x29);  // product code
  EXPECT_EQ(static_cast<uint8_t>(bytes[25]), 1);     // serial number
  EXPECT_EQ(bytes.substr(26, 8), std::string("secret\0\0", 8));
  EXPECT_EQ(bytes.substr(38, 22), std::string(22, '\0'));  // last 20 bytes and the end mark
}

TEST_F(NewPacket, CreateEmptyPacketWritesHeaderAndEndMarkOnly) {
  // The packet goes to zone 1, so its origin must be the zone 1 address 1:100/7 and not the main
  // address 2:250/1.
  run.cfg.akas = {run.cfg.mainAddress, {1, 100, 7, 0}};
  run.cfg.normalizeZone = true;
  dir.makeDir("OUT.001");
  std::unique_ptr<File> file = CreateEmptyPacket(run, 1, 0x10, 0x20, 'C');
  ASSERT_TRUE(file);
  EXPECT_EQ(file->tell(), 60);
  // Closes the file, so that its bytes are on disk before they are read.
  file.reset();
  const std::string bytes = dir.readFile("OUT.001/00100020.CUT");
  ASSERT_EQ(bytes.size(), 60u);
  EXPECT_EQ(WordAt(bytes, 0), 7);    // our node in zone 1
  EXPECT_EQ(WordAt(bytes, 20), 100);
  EXPECT_EQ(WordAt(bytes, 34), 1);
  EXPECT_EQ(WordAt(bytes, 2), 0x20);
  EXPECT_EQ(WordAt(bytes, 22), 0x10);
  EXPECT_EQ(bytes.substr(58), std::string("\0\0", 2));
}

// An existing packet may hold mail, so it is refused rather than emptied. The .OUT for the same
// node is a different file and can still be made.
TEST_F(NewPacket, CreateEmptyPacketLeavesAnExistingPacketAlone) {
  dir.writeFile("OUT/00fa0003.CUT", "old");
  EXPECT_FALSE(CreateEmptyPacket(run, 2, 250, 3, 'C'));
  EXPECT_EQ(dir.readFile("OUT/00fa0003.CUT"), "old");
  ASSERT_TRUE(CreateEmptyPacket(run, 2, 250, 3, 'F'));
  EXPECT_EQ(dir.readFile("OUT/00fa0003.OUT").substr(26, 8), std::string("secret\0\0", 8));
}

TEST_F(NewPacket, CreateEmptyPacketThatCannotBeMadeIsLogged) {
  host.failCreate("00fa0003.HUT");
  EXPECT_FALSE(CreateEmptyPacket(run, 2, 250, 3, 'H'));
  EXPECT_NE(logText().find("!Unable to create .?UT file; "), std::string::npos) << logText();
  EXPECT_FALSE(dir.exists("OUT/00fa0003.HUT"));
}

// The write stops after 20 of 60 bytes. A torn file left behind would count as an existing packet
// and block the next attempt, so it has to be removed.
TEST_F(NewPacket, CreateEmptyPacketLeavesNoTornHeader) {
  host.shortWriteAfter(20, "00fa0003.HUT");
  EXPECT_FALSE(CreateEmptyPacket(run, 2, 250, 3, 'H'));
  EXPECT_FALSE(dir.exists("OUT/00fa0003.HUT"));
  EXPECT_NE(logText().find("!Unable to create .?UT file; "), std::string::npos) << logText();
}

}  // namespace
}  // namespace ek
