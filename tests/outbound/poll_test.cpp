/*
 * Checks the three ways RunPoll makes a node worth calling: an empty flow file, an empty crash
 * packet or a netmail message. A file that is already there must keep its content, and such a node
 * gets no console line either.
 */
#include "outbound/poll.h"

#include <gtest/gtest.h>

#include "msgbase/msg_header.h"
#include "outbound/routing_fixture.h"

namespace ek {
namespace {

class Poll : public RoutingTest {};

TEST_F(Poll, NormalPollMakesAnEmptyFlowFileUnlessOneExists) {
  dir.writeFile("Out/00690006.FLO", "/keep\n");
  // A bare 7 takes zone and net from the address before it, so it means 1:105/7.
  RunPoll(run, Command("poll normal 1:105/6 7 2:2/1"));
  EXPECT_EQ(dir.readFile("Out/00690006.FLO"), "/keep\n");
  EXPECT_TRUE(dir.exists("Out/00690007.FLO"));
  EXPECT_EQ(dir.readFile("Out/00690007.FLO"), "");
  EXPECT_TRUE(dir.exists("Out.002/00020001.FLO"));  // the zone directory is made
  EXPECT_EQ(host.console(), "POLL: NORMAL 1:105/7\nPOLL: NORMAL 2:2/1\n");
}

TEST_F(Poll, ExpressMakesAnEmptyCrashPacketOnlyWhenNoneExists) {
  dir.writeFile("Out/00690006.CUT", Packet('c', "C1"));
  RunPoll(run, Command("poll express 1:105/6 7"));
  EXPECT_EQ(dir.readFile("Out/00690006.CUT"), Packet('c', "C1"));
  // An empty packet is still 60 bytes: the 58-byte header and the two zero bytes of the end mark.
  EXPECT_EQ(dir.readFile("Out/00690007.CUT").size(), 60u);
  EXPECT_EQ(host.console(), "POLL: EXPRESS 1:105/7\n");
}

TEST_F(Poll, ByMessage) {
  RunPoll(run, Command("poll msg express 1:105/6"));
  std::string message = dir.readFile("Net/1.Msg");
  // Decoding reads a whole header from the buffer, so a shorter file has to stop the test here.
  ASSERT_GE(message.size(), kMsgHeaderSize);
  MsgHeader h;
  DecodeMsgHeader(reinterpret_cast<const uint8_t*>(message.data()), h);
  EXPECT_EQ(FieldText(h.subject), "This is just a poll");
  EXPECT_EQ(FieldText(h.from), "EK [lite]  v1.31");
  EXPECT_EQ(h.attribute, 0x0181 | 0x0002);
  EXPECT_EQ(host.console(), "POLL: (using Attach Msg) CRASH 1:105/6\n");
  EXPECT_EQ(names(), "");
}

}  // namespace
}  // namespace ek
