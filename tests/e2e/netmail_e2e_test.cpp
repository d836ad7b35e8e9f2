// The netmail folder packed end to end: the real ek binary on a scratch node
// (drive C mapped to it), and the packets read back by a peer tosser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "msgbase/msg_header.h"
#include "platform/host.h"
#include "support/ek_runner.h"
#include "support/packet_builder.h"
#include "support/scratch_dir.h"
#include "support/message_file.h"

namespace ek {
namespace {

using ek_test::EkResult;
using ek_test::PacketMessage;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search goes on one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Has no zone, as these tests give the zone in the INTL line of the text: {3, 1} with "INTL 3:3/1"
// is a node of zone 3.
struct Address {
  int net, node;
};

// The sender's name and the date are the same for every message; the tests tell messages apart by
// subject, address and attribute.
MsgHeader Header(Address from, Address to, uint16_t attribute, const std::string& subject,
                 const std::string& toName = "Remote Sysop") {
  return test::MessageHeader({"Pete Point", toName, subject, "20 Dec 26  10:00:00"}, attribute,
                             static_cast<uint16_t>(from.net), static_cast<uint16_t>(from.node),
                             static_cast<uint16_t>(to.net), static_cast<uint16_t>(to.node));
}

// Node 2:250/10 with points on net 900, drive C mapped to it.
class NetmailNode : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"Netmail", "Bad", "Outbound", "Echo/Net_Dev", "Out"}) dir.makeDir(d);
    dir.writeFile("Areas.Bbs", "Test node ! Sysop\r\nC:\\Echo\\Net_Dev NET_DEV 2:250/20\r\n");
    // The C: paths resolve only because Pack maps the drive to the scratch directory; a test that
    // runs ek itself must pass the same EK_DRIVE_C. No netfile is set here.
    dir.writeFile("Ek.Cfg",
                  "status_log C:\\Ek.Log\n"
                  "address 2:250/10\n"
                  "primary_zone 2\n"
                  "point_network 900\n"
                  "sysop Sam Sysop\n"
                  "netmail C:\\Netmail\n"
                  "bad_msgs C:\\Bad\n"
                  "outbound C:\\Outbound\n"
                  "routing_config_file C:\\Route.Cfg\n"
                  "do_not_disturb 3 C:\\Away.Txt\n"
                  "define_packer zip zip -j -q\n");
    // Sends mail for all of zone 3 to 2:250/30 on hold. A test that needs other routing writes its
    // own Route.Cfg before the run.
    dir.writeFile("Route.Cfg", "gateroute hold 2:250/30 3:all\n");
    dir.writeFile("Away.Txt", "The sysop is away.\r\n");
  }

  void Write(int number, const MsgHeader& header, const std::string& text) {
    dir.writeFile("Netmail/" + std::to_string(number) + ".Msg", test::MessageFileBytes(header, text));
  }

  // A file shorter than a header gives a header with no fields decoded. The text is set only if
  // there are bytes after the header, and it ends at the first NUL; otherwise the caller's string
  // keeps its old value.
  MsgHeader Stored(int number, std::string* text = nullptr) const {
    std::string bytes = dir.readFile("Netmail/" + std::to_string(number) + ".Msg");
    MsgHeader h;
    if (bytes.size() >= kMsgHeaderSize) DecodeMsgHeader(reinterpret_cast<const uint8_t*>(bytes.data()), h);
    if (text && bytes.size() > kMsgHeaderSize) *text = std::string(bytes.c_str() + kMsgHeaderSize);
    return h;
  }

  EkResult Pack() {
    EkResult r = ek_test::RunEk({"PACK"}, dir.path(), {{"EK_DRIVE_C", dir.path()}});
    EXPECT_EQ(r.err, "");
    return r;
  }

  // A packet without its end mark fails the test here, yet the messages read so far are returned.
  // Callers therefore assert the size before they index the result.
  std::vector<PacketMessage> Packet(const std::string& rel) const {
    bool endMark = false;
    std::vector<PacketMessage> m = ek_test::ReadPacketMessages(dir.readFile(rel), &endMark);
    EXPECT_TRUE(endMark) << rel;
    return m;
  }

  ScratchDir dir;
};

TEST_F(NetmailNode, PackingTheFolder) {
  // The bytes are read back right after writing, before ek runs, so the later comparison shows any
  // change to mail already marked as sent.
  const std::string sentBytes = [&] {
    Write(2, Header({250, 10}, {250, 20}, kMsgLocal | kMsgSent, "already sent"), "Old\r");
    return dir.readFile("Netmail/2.Msg");
  }();
  Write(3, Header({250, 10}, {250, 20}, kMsgLocal | kMsgKillSent, "kill me"), "Bye\r");
  // Comes from another node and lacks KillSent, but mail in transit must also leave the folder
  // once it is packed.
  Write(4, Header({250, 20}, {250, 99}, kMsgInTransit, "transit"), "Passing through\r");
  // The header can only say 3/1; the INTL line puts it in zone 3, so the gate route applies and
  // the message goes to 2:250/30.
  Write(5, Header({250, 10}, {3, 1}, kMsgLocal | kMsgKillSent, "gated"), "\x01INTL 3:3/1 2:250/10\rZone 3\r");
  // Same destination as message 5, but Crash keeps it off the gate route: it goes direct, into the
  // outbound directory of zone 3.
  Write(6, Header({250, 10}, {3, 1}, kMsgLocal | kMsgKillSent | kMsgCrash, "crash"),
        "\x01INTL 3:3/1 2:250/10\rZone 3 crash\r");
  // Both files must exist before the run, as a file that cannot be found is not listed for
  // sending.
  dir.writeFile("Out/a.zip", "a");
  dir.writeFile("Out/b.txt", "b");
  Write(7, Header({250, 10}, {250, 20}, kMsgLocal | kMsgKillSent | kMsgFileAttached | kMsgCrash,
                  "c:\\out\\a.zip #c:\\out\\b.txt"),
        "Two files\r");
  Write(8, Header({250, 10}, {250, 20}, kMsgLocal | kMsgFileRequest, "files.lst !secret nodelist.zip"), "");
  // 900/3 is point 3 on the configured point network. The mail must leave under the node's own
  // address, with the point number moved into an FMPT line.
  Write(9, Header({900, 3}, {250, 20}, kMsgLocal, "from my point"), "Out\r");
  // Addressed to the node itself; only the TOPT line tells that it is for point 3, so it must be
  // sent on to 900/3.
  Write(10, Header({250, 20}, {250, 10}, 0, "to my point", "Pete Point"), "\x01TOPT 3\rIn\r");
  MsgHeader waiting = Header({250, 20}, {250, 10}, 0, "for the sysop", "Sam Sysop");
  // An arrival date years back, so that the message has waited long enough for the automatic reply
  // whenever the test is run.
  waiting.dateArrivedDate = PackDosDate(2020, 1, 1);
  Write(11, waiting, "\x01" "FMPT 4\rAre you there?\r");

  EkResult r = Pack();
  EXPECT_EQ(r.exitCode, 0) << r.out;

  // Sent mail is never touched; KillSent mail is gone once packed.
  EXPECT_EQ(dir.readFile("Netmail/2.Msg"), sentBytes);
  for (int gone : {3, 4, 5, 6, 7, 8}) EXPECT_FALSE(dir.exists("Netmail/" + std::to_string(gone) + ".Msg")) << gone;

  // Holds all mail for 2:250/20 without Crash, in the order it was packed: message 3, message 9,
  // then the reply to message 11. Message 2 must not be among them.
  std::vector<PacketMessage> normal = Packet("Outbound/00fa0014.OUT");
  ASSERT_EQ(normal.size(), 3u);
  EXPECT_EQ(normal[0].subject, "kill me");
  EXPECT_EQ(normal[1].subject, "from my point");
  EXPECT_EQ(normal[1].origNode, 10);
  EXPECT_EQ(normal[1].text.rfind("\x01" "FMPT 3\rOut\r\n", 0), 0u) << normal[1].text;
  EXPECT_EQ(Count(normal[1].text, "\x01Via"), 2u);  // mapped, then forwarded
  EXPECT_EQ(normal[2].subject, "for the sysop");     // the automatic reply
  EXPECT_EQ(normal[2].to, "Pete Point");
  EXPECT_EQ(normal[2].from, "sam sysop");  // the configuration is read in lower case
  EXPECT_EQ(normal[2].text.rfind("\x01TOPT 4\rThe sysop is away.\r\n", 0), 0u) << normal[2].text;

  // 0063 is node 99 in hex. One Via line is right here, since this mail is only passed on and no
  // point is mapped.
  std::vector<PacketMessage> transit = Packet("Outbound/00fa0063.OUT");
  ASSERT_EQ(transit.size(), 1u);
  EXPECT_EQ(Count(transit[0].text, "\x01Via EK 2:250/10, "), 1u);

  // Gate routing for INTL mail without Crash, Hold or Direct only.
  std::vector<PacketMessage> gated = Packet("Outbound/00fa001e.HUT");
  ASSERT_EQ(gated.size(), 1u);
  EXPECT_EQ(gated[0].subject, "gated");
  EXPECT_EQ(Packet("Outbound.003/00030001.CUT").size(), 1u);

  // The attach: two flow lines, the subject rebuilt.
  EXPECT_EQ(dir.readFile("Outbound/00fa0014.CLO"), dir.path("Out/a.zip") + "\n#" + dir.path("Out/b.txt") + "\n");
  std::vector<PacketMessage> crash = Packet("Outbound/00fa0014.CUT");
  ASSERT_EQ(crash.size(), 1u);
  EXPECT_EQ(crash[0].subject, "a.zip b.txt");
  // The request: the password on the second name only; nothing packed.
  EXPECT_EQ(dir.readFile("Outbound/00fa0014.REQ"), "files.lst\r\nnodelist.zip !secret\r\n");
  EXPECT_TRUE(dir.exists("Outbound/00fa0014.FLO"));

  // Mail for the point goes to 900/3 with its TOPT line.
  std::vector<PacketMessage> point = Packet("Outbound/03840003.OUT");
  ASSERT_EQ(point.size(), 1u);
  EXPECT_EQ(point[0].text.rfind("In\r\n\x01Via EK 2:250/10, ", 0), 0u) << point[0].text;
  EXPECT_TRUE(Contains(point[0].text, "Mapped To Point 3"));

  // One reply: the message waits, marked, and a second run makes none.
  EXPECT_EQ(Stored(11).timesRead, 0xFFFF);
  // Compared after the second run: the same bytes mean that nothing was packed twice and no second
  // reply was added.
  const std::string before = dir.readFile("Outbound/00fa0014.OUT");
  r = Pack();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(dir.readFile("Outbound/00fa0014.OUT"), before);
  // Of ten messages only the one already sent and the one waiting for the sysop are left. The
  // names are in text order, so 11 comes before 2.
  EXPECT_EQ(dir.listNames("Netmail"), (std::vector<std::string>{"11.Msg", "2.Msg"}));
  const std::string log = dir.readFile("Ek.Log");
  // Messages 2 to 11 make ten, so the count takes in the sent message, which is not packed.
  EXPECT_TRUE(Contains(log, "  @ Packing from 'C:\\Netmail'; msgs=0010\r\n")) << log;
}

TEST_F(NetmailNode, HostileSubjectsTouchNothingOutsideTheNode) {
  ScratchDir outside;
  outside.writeFile("victim.txt", "keep me");
  // Three names that must each be refused for a reason of its own: a path outside the node, a path
  // that climbs out through parent directories, and a pattern that matches no file. The three log
  // lines checked below belong to them in this order.
  Write(2, Header({250, 10}, {250, 20}, kMsgLocal | kMsgFileAttached,
                  "^" + outside.path("victim.txt") + " ^c:\\..\\..\\etc\\passwd c:\\out\\*.none"),
        "x\r");
  // There is no space in it, so it is one file name. The shell characters must reach the request
  // file unchanged and have no effect.
  Write(3, Header({250, 10}, {250, 20}, kMsgLocal | kMsgFileRequest, "a;rm$(x)`y`|z.txt"), "");
  EkResult r = Pack();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(dir.exists("Outbound/00fa0014.FLO.keep"));
  EXPECT_EQ(dir.readFile("Outbound/00fa0014.FLO"), "");  // made for the request only
  EXPECT_EQ(dir.readFile("Outbound/00fa0014.REQ"), "a;rm$(x)`y`|z.txt\r\n");
  EXPECT_EQ(outside.readFile("victim.txt"), "keep me");
  const std::string log = dir.readFile("Ek.Log");
  EXPECT_TRUE(Contains(log, "it lies outside the node's directories\r\n")) << log;
  EXPECT_TRUE(Contains(log, "it names a parent directory\r\n")) << log;
  EXPECT_TRUE(Contains(log, ":Can't find file 'c:\\out\\*.none'\r\n")) << log;
  // The message itself is still sent. Only its attach bit is cleared, as none of its files is
  // listed.
  std::vector<PacketMessage> packed = Packet("Outbound/00fa0014.OUT");
  ASSERT_EQ(packed.size(), 1u);
  EXPECT_EQ(packed[0].attribute & kMsgFileAttached, 0);
}

// A folder that holds more than messages: headers whose strings run to the
// end of their fields, a message of 0 bytes, files that are no messages or
// only look like them, a link out of the folder. Each is reported or passed
// over and left as it was; the messages among them are packed.
TEST_F(NetmailNode, FolderWithBadFilesPacksItsMessagesAndLeavesTheRest) {
  ScratchDir outside;
  std::vector<std::pair<int, std::string>> kept;
  // Records a file as it is on disk, so it has to be called after the file is written and before
  // ek runs.
  auto keep = [&](int number) { kept.emplace_back(number, dir.readFile("Netmail/" + std::to_string(number) + ".Msg")); };
  for (int field = 0; field < 4; ++field) {
    MsgHeader h = Header({250, 10}, {250, 20}, kMsgLocal | kMsgKillSent, "unterminated");
    // Filling the whole array overwrites the closing NUL, so the string has no end within its
    // field. Fields 0 to 3 become messages 2 to 5, one bad field in each.
    if (field == 0) h.from.fill('F');
    if (field == 1) h.to.fill('T');
    if (field == 2) h.subject.fill('S');
    if (field == 3) h.date.fill('D');
    Write(2 + field, h, "Text\r");
    keep(2 + field);
  }
  dir.writeFile("Netmail/6.Msg", "");
  // Not empty, but too short to hold a header. Unlike the empty message 6 it must be kept and
  // reported.
  dir.writeFile("Netmail/7.Msg", std::string(100, 'x'));
  keep(7);
  dir.writeFile("Netmail/readme.txt", "not a message");
  dir.writeFile("Netmail/notes.Msg", "not a message either");
  Write(8, Header({250, 10}, {250, 20}, kMsgLocal | kMsgKillSent, "good"), "Packed\r");
  // The attached file does not exist. The message must still be packed and then removed as
  // KillSent, without a flow file.
  Write(9, Header({250, 10}, {250, 20}, kMsgLocal | kMsgKillSent | kMsgFileAttached, "c:\\out\\missing.zip"),
        "No file\r");
  // A valid message under a name with leading zeros, next to the real 8.Msg. It must be passed
  // over, or the same message would be packed twice.
  dir.writeFile("Netmail/00008.MSG", dir.readFile("Netmail/8.Msg"));
  // The copies are taken now because the run removes 8.Msg. This one also serves below as the
  // record of its bytes, both for 00008.MSG and for the link.
  outside.writeFile("10.Msg", dir.readFile("Netmail/8.Msg"));
  ASSERT_EQ(symlink(outside.path("10.Msg").c_str(), dir.path("Netmail/10.Msg").c_str()), 0);

  EkResult r = Pack();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  for (const auto& [number, bytes] : kept) {
    EXPECT_EQ(dir.readFile("Netmail/" + std::to_string(number) + ".Msg"), bytes) << number;
  }
  EXPECT_FALSE(dir.exists("Netmail/6.Msg"));  // a message file of 0 bytes is dropped
  EXPECT_EQ(dir.readFile("Netmail/readme.txt"), "not a message");
  EXPECT_EQ(dir.readFile("Netmail/notes.Msg"), "not a message either");
  EXPECT_EQ(dir.readFile("Netmail/00008.MSG"), outside.readFile("10.Msg"));
  // Reading goes through the link, so this shows that the link still leads to the message and that
  // the file outside was not changed.
  EXPECT_EQ(dir.readFile("Netmail/10.Msg"), outside.readFile("10.Msg"));  // the link is left alone
  EXPECT_FALSE(dir.exists("Netmail/8.Msg"));
  EXPECT_FALSE(dir.exists("Netmail/9.Msg"));
  const std::string log = dir.readFile("Ek.Log");
  for (int grunged = 2; grunged <= 5; ++grunged) {
    EXPECT_TRUE(Contains(log, "!Grunged header in 'C:\\Netmail\\" + std::to_string(grunged) + ".Msg'. Skipping.\r\n"))
        << log;
  }
  EXPECT_TRUE(Contains(log, ":Warning: 'C:\\Netmail\\7.Msg' is too short for a message (100 bytes). Skipping.\r\n"))
      << log;
  EXPECT_TRUE(Contains(log, ":Warning: 'C:\\Netmail\\00008.MSG' is not named as a message. Skipping.\r\n")) << log;
  EXPECT_TRUE(Contains(log, ":Warning: 'C:\\Netmail\\10.Msg' is a link, not a message. Skipping.\r\n")) << log;
  EXPECT_TRUE(Contains(log, ":Can't find file 'c:\\out\\missing.zip'\r\n")) << log;
  std::vector<PacketMessage> packed = Packet("Outbound/00fa0014.OUT");
  ASSERT_EQ(packed.size(), 2u);
  // Sorted before comparing, so the test does not depend on the order in which the folder is
  // packed.
  std::vector<std::string> subjects{packed[0].subject, packed[1].subject};
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects, (std::vector<std::string>{"c:\\out\\missing.zip", "good"}));
  for (const PacketMessage& m : packed) EXPECT_EQ(m.attribute & kMsgFileAttached, 0);
  EXPECT_FALSE(dir.exists("Outbound/00fa0014.FLO"));
}

// Netmail from another node whose subject names files of this node: tossed
// in transit with this node forged as its origin, or forwarded under a
// "file" forward entry without its file in an inbound directory. Both are
// sent on as they came; no file of this node is listed for sending or for
// deletion after sending.
TEST_F(NetmailNode, ForeignSubjectsNeverSendThisNodesFiles) {
  // Replaces the gate route of SetUp, which this test does not need.
  dir.writeFile("Route.Cfg", "forward-to file 2:250/98\n");
  // Both subjects name this file with "^", so its contents are compared after the run to show that
  // it was neither deleted nor changed.
  const std::string config = dir.readFile("Ek.Cfg");
  ek_test::PacketBuilder packet({2, 250, 20, 0}, {2, 250, 10, 0});
  PacketMessage forged;
  forged.origNet = 250;
  // With the node's own address as origin the message looks like local mail, whose subject could
  // name files to send. It arrived in a packet, though, and must be treated as mail in transit.
  forged.origNode = 10;  // this node
  forged.destNet = 250;
  forged.destNode = 99;
  forged.attribute = kMsgFileAttached;
  forged.subject = "^C:\\Ek.Cfg";
  forged.text = "Forged\r";
  // Copied after the attribute is set, so this one is a file attach too. It comes from 2:250/20
  // and goes to node 98, the address of the forward entry.
  PacketMessage forwarded = forged;
  forwarded.origNode = 20;
  forwarded.destNode = 98;
  forwarded.subject = "^C:\\Ek.Cfg *.*";
  forwarded.text = "Forwarded\r";
  packet.message(forged).message(forwarded);
  // Lies in the directory ek runs in, since the configuration of this fixture names no inbound
  // directory.
  dir.writeFile("00000001.PKT", packet.bytes());

  EkResult r = ek_test::RunEk({"TOSS", "PACK"}, dir.path(), {{"EK_DRIVE_C", dir.path()}});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 6) << r.out;  // netmail arrived
  EXPECT_EQ(dir.readFile("Ek.Cfg"), config);
  for (const std::string& name : dir.listNames("Outbound")) {
    EXPECT_EQ(name.substr(9, 2) == "LO" || name.substr(9) == "REQ", false) << name;
  }
  // 0063 is node 99 and 0062 below is node 98. Both subjects must come out exactly as they came
  // in, with the "^" and the pattern.
  std::vector<PacketMessage> toForged = Packet("Outbound/00fa0063.OUT");
  ASSERT_EQ(toForged.size(), 1u);
  EXPECT_EQ(toForged[0].subject, "^C:\\Ek.Cfg");
  std::vector<PacketMessage> toForwarded = Packet("Outbound/00fa0062.OUT");
  ASSERT_EQ(toForwarded.size(), 1u);
  EXPECT_EQ(toForwarded[0].subject, "^C:\\Ek.Cfg *.*");
  EXPECT_TRUE(Contains(dir.readFile("Ek.Log"), ":Forwarded file '^C:\\Ek.Cfg *.*' is in no inbound directory; #"))
      << dir.readFile("Ek.Log");
}

// The peer tosser files the packet's netmail in its netmail area with the
// control lines as they were written.
TEST_F(NetmailNode, PeerTosserKeepsIntlFmptToptAndViaLines) {
  // The peer is a separate program; the test fails early with a hint when it is not installed,
  // rather than later on an empty folder.
  ASSERT_EQ(access("/usr/bin/crashmail", X_OK), 0)
      << "crashmail is missing: install the Debian package 'crashmail'";
  // Sent by point 3 of this node to point 2 of a node in zone 1, so one message needs all of INTL,
  // FMPT and TOPT.
  Write(2, Header({900, 3}, {105, 6}, kMsgLocal | kMsgKillSent, "to the peer"),
        "\x01INTL 1:105/6 2:900/3\r\x01TOPT 2\rHello from a point.\r");
  ASSERT_EQ(Pack().exitCode, 0);
  // Zone 1 is not the primary zone, so the packet goes to the directory with the zone as its
  // extension. 0069 is net 105 and 0006 is node 6.
  const std::string packet = dir.readFile("Outbound.001/00690006.OUT");
  ASSERT_FALSE(packet.empty());

  for (const char* d : {"cm/in", "cm/out", "cm/netmail", "cm/bad", "cm/tmp", "cm/pkt"}) dir.makeDir(d);
  dir.writeFile("cm/in/00690006.pkt", packet);
  const std::string cm = dir.path("cm");
  // Makes the peer node 1:105/6 with its point 2, the two ends of the address on the message. All
  // its paths lie below the scratch directory, so nothing is left behind elsewhere. Mail it does
  // not accept would go to the BAD area, which must stay empty.
  dir.writeFile("cm/crashmail.prefs",
                "SYSOP \"Remote Sysop\"\n"
                "LOGFILE \"" + cm + "/crashmail.log\"\n"
                "LOGLEVEL 5\n"
                "DUPEFILE \"" + cm + "/dupes\" 200\n"
                "DUPEMODE BAD\n"
                "DEFAULTZONE 1\n"
                "INBOUND \"" + cm + "/in\"\n"
                "OUTBOUND \"" + cm + "/out\"\n"
                "TEMPDIR \"" + cm + "/tmp\"\n"
                "CREATEPKTDIR \"" + cm + "/pkt\"\n"
                "PACKETDIR \"" + cm + "/out\"\n"
                "STATSFILE \"" + cm + "/stats\"\n"
                "AKA 1:105/6.0\nDOMAIN \"FidoNet\"\n"
                "AKA 1:105/6.2\nDOMAIN \"FidoNet\"\n"
                "NETMAIL \"NETMAIL\" 1:105/6.0 MSG \"" + cm + "/netmail\"\n"
                "AREA \"BAD\" 1:105/6.0 MSG \"" + cm + "/bad\"\n");
  // Output and errors go to a file, so they can be shown when the peer ends with a nonzero code.
  const std::string command = "cd '" + cm + "' && crashmail SETTINGS '" + cm +
                              "/crashmail.prefs' TOSS >'" + cm + "/console.txt' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir.readFile("cm/console.txt");

  std::vector<std::string> names = dir.listNames("cm/netmail");
  ASSERT_EQ(names.size(), 1u) << dir.readFile("cm/crashmail.log");
  const std::string stored = dir.readFile("cm/netmail/" + names[0]);
  // Must hold before the header is decoded, as the decoder is given only a pointer and no length.
  ASSERT_GT(stored.size(), kMsgHeaderSize);
  MsgHeader h;
  DecodeMsgHeader(reinterpret_cast<const uint8_t*>(stored.data()), h);
  EXPECT_EQ(FieldText(h.subject), "to the peer");
  const std::string text(stored.c_str() + kMsgHeaderSize);
  // The origin in INTL has changed from the point's 2:900/3 to the node's 2:250/10, and the 3 has
  // moved to the new FMPT line. TOPT is as the sender wrote it.
  EXPECT_EQ(text.rfind("\x01INTL 1:105/6 2:250/10\r\x01" "FMPT 3\r\x01TOPT 2\rHello from a point.\r\n", 0), 0u)
      << text;
  // As with the point's mail in the first test, one line is for the mapping and one for the
  // forwarding.
  EXPECT_EQ(Count(text, "\x01Via EK 2:250/10, "), 2u) << text;
  EXPECT_TRUE(Contains(text, "Mapped From Point 3 (v1.31)\r")) << text;
  EXPECT_TRUE(dir.listNames("cm/bad").empty());
}

}  // namespace
}  // namespace ek
