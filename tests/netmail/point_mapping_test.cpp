/*
 * Checks how a message is rewritten when a point of this node sent it or is to get it. Map fills
 * the fixture's header and addresses, finds the INTL line and calls MapPoints, which changes
 * addresses, header and text in place and puts the control lines into PointMapLines, with separate
 * forms for the packet and the stored message. The result is true when the mail is mapped to a
 * point. The last tests cover the text and kludge line helpers alone.
 */
#include "netmail/point_mapping.h"

#include <gtest/gtest.h>

#include "netmail/kludge_line.h"
#include "run/run_state.h"
#include "support/fault_host.h"

namespace ek {
namespace {

// Node 2:250/10 with its points on net 900; the run started on Saturday
// 04 Jul 2026 09:05.
class PointMappingTest : public ::testing::Test {
 protected:
  PointMappingTest() {
    run.cfg.mainAddress = {2, 250, 10, 0};
    run.cfg.akas = {run.cfg.mainAddress, {2, 900, 0, 0}};
    run.cfg.primaryZone = 2;
    run.cfg.pointNetwork = 900;
    run.opt.startTime = LocalTime{2026, 7, 4, 9, 5, 3, 6, 0};
  }

  // Maps a message from `from` to `to` with the given text; the INTL line
  // position is found as the folder pass finds it.
  bool Map(NetAddress to, NetAddress from, std::string toName = "Someone") {
    destination = to;
    origin = from;
    // The header starts fresh on each call, but text and lines carry over, so a test that calls
    // Map repeatedly must set them itself.
    header = MsgHeader{};
    SetField(header.to, toName);
    header.destNet = static_cast<uint16_t>(to.net);
    header.destNode = static_cast<uint16_t>(to.node);
    header.origNet = static_cast<uint16_t>(from.net);
    header.origNode = static_cast<uint16_t>(from.node);
    return MapPoints(run, header, destination, origin, text, FindKludgeLine(text, "\x01INTL"), lines,
                     point);
  }

  FaultHost host;
  RunState run{host};
  MsgHeader header;
  NetAddress destination, origin;
  std::string text;
  PointMapLines lines;
  int point = 0;
};

TEST_F(PointMappingTest, MailFromAPointLeavesAsTheNodeWithAnFmptLine) {
  text = "Hello\r";
  // On net 900 the node number is the point number, so 2:900/3 is point 3 and its mail leaves as
  // 2:250/10.
  EXPECT_FALSE(Map({2, 280, 1, 0}, {2, 900, 3, 0}));
  EXPECT_EQ(point, 3);
  EXPECT_EQ(origin, (NetAddress{2, 250, 10, 0}));
  EXPECT_EQ(header.origNet, 250);
  EXPECT_EQ(header.origNode, 10);
  EXPECT_EQ(destination, (NetAddress{2, 280, 1, 0}));
  // The literal is split because F is a hex digit: unsplit, it would be read as part of the
  // escape.
  EXPECT_EQ(lines.packetFmpt, "\x01" "FMPT 3\r");
  EXPECT_EQ(lines.stored, "\x01" "FMPT 3\r");
  EXPECT_EQ(lines.packetIntl, "");
  EXPECT_EQ(text, "Hello\r\x01Via EK 2:250/10, Sat Jul  4 09:05 Mapped From Point 3 (v1.31)\r");
  EXPECT_TRUE(header.attribute & kMsgKillSent);
}

TEST_F(PointMappingTest, AnExistingFmptLineIsKeptAndTheIntlLineStays) {
  text = "\x01INTL 1:105/6 2:900/3\r\x01" "FMPT 7\rHi\r";
  EXPECT_FALSE(Map({1, 105, 6, 0}, {2, 900, 3, 0}));
  // The existing FMPT line decides the point number returned, while the Via line still names 3,
  // taken from the sender's address.
  EXPECT_EQ(point, 7);
  EXPECT_EQ(lines.packetFmpt, "");
  EXPECT_EQ(lines.stored, "");
  EXPECT_EQ(lines.packetIntl, "");
  EXPECT_EQ(text.substr(0, 30), "\x01INTL 1:105/6 2:900/3\r\x01" "FMPT 7\r");
  EXPECT_NE(text.find("Mapped From Point 3"), std::string::npos);
}

TEST_F(PointMappingTest, AnIntlLineOfMailFromAPointNamesTheNode) {
  text = "\x01INTL 1:105/6 2:900/3\r\nBody\r";
  Map({1, 105, 6, 0}, {2, 900, 3, 0});
  EXPECT_EQ(lines.packetIntl, "\x01INTL 1:105/6 2:250/10\r");
  EXPECT_EQ(lines.storedIntl, lines.packetIntl);
  // The INTL line leaves the text with both its CR and LF; a leftover LF would stand before Body.
  EXPECT_EQ(text.find("\x01INTL"), std::string::npos);
  EXPECT_EQ(text.substr(0, 5), "Body\r");
}

TEST_F(PointMappingTest, MailWithAToptLineIsDeliveredToThePoint) {
  text = "\x01INTL 2:250/10 1:105/6\r\x01TOPT 3\rHello\r";
  EXPECT_TRUE(Map({2, 250, 10, 0}, {1, 105, 6, 0}));
  EXPECT_EQ(destination, (NetAddress{2, 900, 3, 0}));
  EXPECT_EQ(header.destNet, 250);  // the stored header keeps its address
  // The packet names the point's own address, while the stored copy keeps the node's address and
  // carries the point in its TOPT line.
  EXPECT_EQ(lines.packetIntl, "\x01INTL 2:900/3 1:105/6\r");
  EXPECT_EQ(lines.storedIntl, "\x01INTL 2:250/10 1:105/6\r");
  EXPECT_EQ(lines.stored, "\x01TOPT 3\r");
  EXPECT_EQ(lines.packetFmpt, "");
  EXPECT_EQ(text, "Hello\r\x01Via EK 2:250/10, Sat Jul  4 09:05 Mapped To Point 3 (v1.31)\r");
}

TEST_F(PointMappingTest, AToptLineAfterTheIntlLineIsRemovedToo) {
  // The INTL line starts at 8, and Map passes that position in before anything is removed. Taking
  // out the 8 characters of the TOPT line moves it to 0, so a removal at the old position would
  // leave part of the INTL line behind.
  text = "\x01TOPT 3\r\x01INTL 2:250/10 1:105/6\rHello\r";
  EXPECT_TRUE(Map({2, 250, 10, 0}, {1, 105, 6, 0}));
  EXPECT_EQ(text.substr(0, 6), "Hello\r");
  EXPECT_EQ(lines.packetIntl, "\x01INTL 2:900/3 1:105/6\r");
}

TEST_F(PointMappingTest, AReaddressNameInAnyCaseMapsToItsPoint) {
  // The match is the second entry, so the search must go past the first. Its number 4 becomes the
  // node on net 900.
  run.cfg.readdress = {{5, "john doe"}, {4, "jane roe"}};
  text = "Hi\r";
  EXPECT_TRUE(Map({2, 250, 10, 0}, {2, 280, 1, 0}, "Jane ROE"));
  EXPECT_EQ(destination, (NetAddress{2, 900, 4, 0}));
  EXPECT_EQ(lines.stored, "\x01TOPT 4\r");
  EXPECT_NE(text.find("Mapped To Point 4"), std::string::npos);
}

TEST_F(PointMappingTest, NothingIsMappedThatNeedsNoMapping) {
  run.cfg.readdress = {{4, "jane roe"}};
  // Each case misses a condition: the mail is for another node, the name is not listed, the zone
  // differs (3:250/10 against 2:250/10), or the TOPT mark does not start a line. The point is then
  // set to -1, not left at the fixture's 0.
  struct Case {
    const char* name;
    NetAddress to, from;
    const char* toName;
    const char* text;
  } cases[] = {
      {"to another node with a TOPT line", {2, 280, 1, 0}, {2, 280, 2, 0}, "x", "\x01TOPT 3\rHi\r"},
      {"to another node by a readdress name", {2, 280, 1, 0}, {2, 280, 2, 0}, "Jane Roe", "Hi\r"},
      {"to this node by no listed name", {2, 250, 10, 0}, {2, 280, 2, 0}, "Joe", "Hi\r"},
      {"to this node in another zone", {3, 250, 10, 0}, {3, 280, 2, 0}, "x", "\x01TOPT 3\rHi\r"},
      {"a TOPT word inside a line", {2, 250, 10, 0}, {2, 280, 2, 0}, "x", "Hi \x01TOPT 3\r"},
  };
  for (const Case& c : cases) {
    text = c.text;
    const std::string before = text;
    lines = PointMapLines{};
    EXPECT_FALSE(Map(c.to, c.from, c.toName)) << c.name;
    EXPECT_EQ(text, before) << c.name;
    EXPECT_EQ(destination, c.to) << c.name;
    EXPECT_EQ(origin, c.from) << c.name;
    EXPECT_EQ(lines.stored + lines.packetFmpt + lines.packetIntl + lines.storedIntl, "") << c.name;
    EXPECT_EQ(point, -1) << c.name;
  }
  EXPECT_FALSE(run.cfg.checkZones);  // restored after each call
}

TEST_F(PointMappingTest, WithoutAPointNetNothingIsMapped) {
  // The sender 2:0/3 would match a point net of 0, so 0 has to mean that there is no point net.
  run.cfg.pointNetwork = 0;
  run.cfg.readdress = {{4, "jane roe"}};
  text = "Hi\r";
  EXPECT_FALSE(Map({2, 250, 10, 0}, {2, 0, 3, 0}, "Jane Roe"));
  EXPECT_EQ(text, "Hi\r");
  EXPECT_EQ(origin, (NetAddress{2, 0, 3, 0}));
  EXPECT_EQ(destination, (NetAddress{2, 250, 10, 0}));
}

TEST_F(PointMappingTest, SaveMappedMailClearsKillSent) {
  text = "Hi\r";
  run.cfg.saveMappedMail = true;
  header.attribute = kMsgKillSent;
  size_t length = AppendMappedVia(run, header, text, "To", 9);
  // The text was 3 characters long, so the value returned is the length of the Via line added, not
  // of the whole text.
  EXPECT_EQ(length, text.size() - 3);
  EXPECT_EQ(header.attribute & kMsgKillSent, 0);
  run.cfg.saveMappedMail = false;
  AppendMappedVia(run, header, text, "To", 9);
  EXPECT_NE(header.attribute & kMsgKillSent, 0);
}

TEST(RemoveTextLine, RemovesTheLineWithItsLineEnds) {
  // The count includes the line ends that follow the line: in the third case bb and four CR or LF
  // characters give 6. A position past the end, 5 in a text of 2, removes nothing.
  struct Case {
    std::string text;
    size_t pos;
    std::string left;
    size_t removed;
  } cases[] = {
      {"a\rbb\r\ncc", 2, "a\rcc", 4},
      {"a\rbb", 2, "a\r", 2},
      {"a\rbb\r\r\n\rcc", 2, "a\rcc", 6},
      {"a\r", 5, "a\r", 0},
  };
  for (Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(RemoveTextLine(text, c.pos), c.removed) << c.text;
    EXPECT_EQ(text, c.left) << c.text;
  }
}

TEST(KludgeLine, IntlLinesReadAsFarAsTheyConvert) {
  NetAddress to{9, 9, 9, 0}, from{8, 8, 8, 0};
  ReadIntlLine("\x01INTL 1:105/6 2:250/10\r", 0, to, from);
  EXPECT_EQ(to, (NetAddress{1, 105, 6, 0}));
  EXPECT_EQ(from, (NetAddress{2, 250, 10, 0}));
  to = {9, 9, 9, 0};
  from = {8, 8, 8, 0};
  // 1:105 has no node, so zone 1 and net 105 are stored and reading stops there; node 9 and the
  // whole second address keep their old values.
  ReadIntlLine("\x01INTL 1:105 2:250/10\r", 0, to, from);
  EXPECT_EQ(to, (NetAddress{1, 105, 9, 0}));
  EXPECT_EQ(from, (NetAddress{8, 8, 8, 0}));
  // The first mark follows an x and does not count; the next line starts after 14 characters.
  EXPECT_EQ(FindKludgeLine("x\x01INTL 1:1/1\r\n\x01INTL 2:2/2\r", "\x01INTL"), 14u);
  EXPECT_EQ(KludgeNumber("\x01TOPT\r", 0, "\x01TOPT"), -1);
  EXPECT_EQ(KludgeNumber("\x01TOPT 12\r", 0, "\x01TOPT"), 12);
}

}  // namespace
}  // namespace ek
