/*
 * Runs parsed send and route commands against real files in a scratch outbound and checks what is
 * left: file names, packet bytes, console text and log. Each test lays out packets and flow files
 * first, sets busy flags, faults or packers as needed, then calls RunSend or RunRoute once per
 * command. File names carry net and node as four hex digits each, so 1:105/6 is 00690006. Packets
 * get different header letters, so the surviving header shows which packet was the base of a
 * merge.
 */
#include "outbound/send_route.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "msgbase/msg_header.h"
#include "outbound/routing_fixture.h"
#include "support/outside_program.h"

namespace ek {
namespace {

class SendRoute : public RoutingTest {};

// The hold flavour gives way to a crash packet already waiting, and no second packet file appears.
// The target keeps its header c; M1 goes in before its end mark, without the source's 58-byte
// header.
TEST_F(SendRoute, HoldSendNoarcGoesOntoTheExistingCrashPacket) {
  dir.writeFile("Out/00690006.OUT", Packet('n', "M1"));
  dir.writeFile("Out/00690006.CUT", Packet('c', "M2"));
  RunSend(run, Command("send noarc hold 1:105/6"));
  EXPECT_EQ(names(), "00690006.CUT");
  EXPECT_EQ(dir.readFile("Out/00690006.CUT"), Packet('c', "M2M1"));
  EXPECT_EQ(host.console(), "\nSEND (NoArc): HOLD for 1:105/6... ");
}

// Both the packet and the flow file already have the normal flavour, so nothing is renamed and not
// even the progress line is printed.
TEST_F(SendRoute, NormalSendNoarcChangesNothing) {
  dir.writeFile("Out/00690006.OUT", Packet('n', "M1"));
  dir.writeFile("Out/00690006.FLO", "/x\n");
  RunSend(run, Command("send noarc normal 1:105/all"));
  EXPECT_EQ(names(), "00690006.FLO 00690006.OUT");
  EXPECT_EQ(host.console(), "");
}

// The packet leaves under a new .PKT name with its bytes unchanged, and the netmail message's
// subject carries the path to it.
TEST_F(SendRoute, NoarcMsgHandsThePacketOverByAnAttachMessage) {
  dir.writeFile("Out/00690006.OUT", Packet('n', "M1"));
  RunSend(run, Command("send noarc msg crash 1:105/6"));
  std::vector<std::string> left = dir.listNames("Out");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].substr(8), ".PKT");
  EXPECT_EQ(dir.readFile("Out/" + left[0]), Packet('n', "M1"));
  std::string message = dir.readFile("Net/1.Msg");
  // The decoder is handed a bare pointer, so the length must be proved before it reads a full
  // header.
  ASSERT_GE(message.size(), kMsgHeaderSize);
  MsgHeader h;
  DecodeMsgHeader(reinterpret_cast<const uint8_t*>(message.data()), h);
  EXPECT_EQ(FieldText(h.subject), dir.path("Out/" + left[0]));  // the host path
  EXPECT_EQ(FieldText(h.from), "ARCmail");
  EXPECT_EQ(h.attribute, 0x0191 | 0x0002);
  EXPECT_EQ(h.destNode, 6);
}

// The first packet moved supplies the header and the second adds only its messages, giving M6M7
// under header a. The via node's own .OUT matches 1:105/all too, yet is neither merged nor
// renamed.
TEST_F(SendRoute, NoarcRouteAppendsTheNetToTheViaNodesPacket) {
  dir.writeFile("Out/00690000.OUT", Packet('h', "H0"));   // 1:105/0 itself
  dir.writeFile("Out/00690006.OUT", Packet('a', "M6"));
  dir.writeFile("Out/00690007.OUT", Packet('b', "M7"));
  dir.writeFile("Out/006a0001.OUT", Packet('x', "X1"));   // net 106: not routed
  RunRoute(run, Command("route noarc crash 1:105/0 1:105/all"));
  EXPECT_EQ(names(), "00690000.CUT 00690000.OUT 006a0001.OUT");
  EXPECT_EQ(dir.readFile("Out/00690000.CUT"), Packet('a', "M6M7"));
  EXPECT_EQ(dir.readFile("Out/00690000.OUT"), Packet('h', "H0"));
}

// Packets on another file system than the via node's bundle are bundled
// all the same: copied, then deleted once the bundle holds them.
TEST_F(SendRoute, ARouteBundlesPacketsFromAnotherFileSystem) {
  ASSERT_TRUE(ek_test::ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ek_test::ProgramInstalled("unzip", "unzip"));
  run.cfg.packers = {PackerDef{"zip", "zip", "-j -q"}};
  dir.writeFile("Out/00690006.OUT", Packet('a', "M6"));
  dir.writeFile("Out/00690007.OUT", Packet('b', "M7"));
  // This one path prefix covers both 00690006.OUT and 00690007.OUT, so neither can be moved by a
  // rename.
  host.failRename("/Out/0069000", EXDEV);
  RunRoute(run, Command("route crash 1:105/0 1:105/all"));
  const std::vector<std::string> left = dir.listNames("Out");
  ASSERT_EQ(left.size(), 2u) << names();
  EXPECT_EQ(left[1], "00690000.CLO");
  const std::string bundle = dir.path("Out/" + left[0]);
  std::string stored;
  for (const std::string& member : ek_test::ZipMembers(bundle)) {
    stored += ek_test::ToolOutput("/", {"unzip", "-p", bundle, member});
  }
  // Two packets of 58 + 2 + 2 bytes make 124; the searches below would still pass if one were
  // stored twice, the size would not.
  EXPECT_EQ(stored.size(), 2 * Packet('a', "M6").size());
  EXPECT_NE(stored.find(Packet('a', "M6")), std::string::npos);
  EXPECT_NE(stored.find(Packet('b', "M7")), std::string::npos);
  EXPECT_EQ(logText().find("Can't"), std::string::npos) << logText();
  EXPECT_FALSE(dir.exists("EKPACK.JNL"));
}

// The flags become 00690007.001 and 00020001.002: net and node in the name, zone in the extension.
// One command must also reach zone 2's directory and a second area of zone 1.
TEST_F(SendRoute, BusyNodesArePassedOverFileByFile) {
  busy(1, 105, 7);
  busy(2, 2, 1);
  run.cfg.outbound.push_back(OutboundArea{"C:\\Out2", 1, {}});
  dir.writeFile("Out/00690006.OUT", Packet('a', "M6"));
  dir.writeFile("Out/00690007.OUT", Packet('b', "M7"));  // busy, last in the listing
  dir.writeFile("Out/00690008.CUT", Packet('c', "C8"));
  dir.writeFile("Out.002/00020001.OUT", Packet('z', "Z1"));  // busy node in zone 2
  dir.writeFile("Out.002/00020002.OUT", Packet('y', "Y2"));
  dir.writeFile("Out2/00690009.OUT", Packet('d', "M9"));
  RunSend(run, Command("send noarc crash 1:105/all 2:all"));
  EXPECT_EQ(names(), "00690006.CUT 00690007.OUT 00690008.CUT");
  EXPECT_EQ(names("Out.002"), "00020001.OUT 00020002.CUT");
  EXPECT_EQ(names("Out2"), "00690009.CUT");
  EXPECT_NE(host.console().find("Other node is doing mail with 1:105/7\n"), std::string::npos);
}

// Node 6 itself is free; the flag on 1:105/0 alone keeps its packet from moving.
TEST_F(SendRoute, ABusyViaNodeStopsTheRoute) {
  busy(1, 105, 0);
  dir.writeFile("Out/00690006.OUT", Packet('a', "M6"));
  RunRoute(run, Command("route noarc crash 1:105/0 1:105/all"));
  EXPECT_EQ(names(), "00690006.OUT");
}

TEST_F(SendRoute, AFailingPacketIsTakenOnceAndStays) {
  // The flow file for the bundle cannot be made: every packet fails.
  host.failCreate("LO");
  dir.writeFile("Out/00690006.OUT", Packet('a', "M6"));
  dir.writeFile("Out/00690007.OUT", Packet('b', "M7"));
  run.cfg.outbound.push_back(OutboundArea{"C:\\Out", 1, {}});  // the same directory twice
  RunSend(run, Command("send crash 1:105/all"));
  EXPECT_EQ(names(), "00690006.OUT 00690007.OUT");
  // The exact text proves one attempt per packet: listing the directory twice would otherwise give
  // four lines.
  EXPECT_EQ(logText(), "!Error: Can't create .?LO file\r\n!Error: Can't create .?LO file\r\n");
}

// An archiver that ends with 0 without making the bundle has stored the
// packet nowhere: the packet stays and waits.
TEST_F(SendRoute, APacketStaysWhenTheArchiverMadeNoBundle) {
  // The program true exits with 0 and writes nothing, so its exit status alone cannot show that
  // the packet was stored.
  run.cfg.packers = {PackerDef{"", "true", ""}};
  dir.writeFile("Out/00690006.OUT", Packet('a', "M6"));
  RunSend(run, Command("send crash 1:105/6"));
  EXPECT_EQ(dir.readFile("Out/00690006.OUT"), Packet('a', "M6"));
  EXPECT_NE(logText().find("!Error while adding to archive"), std::string::npos) << logText();
  EXPECT_FALSE(dir.exists("Out/EKPACK.TMP"));
  EXPECT_FALSE(dir.exists("EKPACK.JNL"));
}

TEST_F(SendRoute, FlowFilesTakeTheCommandsFlavour) {
  dir.writeFile("Out/00690006.FLO", "/a\n");
  dir.writeFile("Out/00690007.FLO", "/b\n");
  dir.writeFile("Out/00690007.HLO", "/c\n");
  busy(1, 105, 8);
  dir.writeFile("Out/00690008.FLO", "/d\n");
  RunSend(run, Command("send noarc hold 1:105/all"));
  EXPECT_EQ(names(), "00690006.HLO 00690007.HLO 00690008.FLO");
  EXPECT_EQ(dir.readFile("Out/00690006.HLO"), "/a\n");
  // The lines already in the hold file stay first and the normal file's lines follow.
  EXPECT_EQ(dir.readFile("Out/00690007.HLO"), "/c\n/b\n");

  dir.writeFile("Out/00690000.FLO", "/v\n");
  // No packet for net 106 exists, yet the via node's own flow file still changes from normal to
  // direct.
  RunRoute(run, Command("route noarc direct 1:105/0 1:106/all"));
  EXPECT_EQ(dir.readFile("Out/00690000.DLO"), "/v\n");
}

}  // namespace
}  // namespace ek
