// Tossing inbound packets end to end: the real ek binary on a scratch node.
#include "e2e/toss_node.h"

namespace ek {
namespace {

using namespace e2e;

TEST_F(TossNode, InboundPacketsOfEveryKind) {
  // Stands in for a mark file. Its content is arbitrary, as the test only compares it byte for
  // byte after both runs.
  const std::string highWaterMark(256, 'h');
  dir.writeFile("Echo/Net_Dev/1.MSG", highWaterMark);
  // Takes the first name for bad packets, so the packet renamed later must move on to BAD_BNDL.001
  // and leave this file alone.
  dir.writeFile("Inbound/BAD_BNDL.000", "older");

  // The ages run from 60 down to 55 minutes, so the packets are tossed in the order of their
  // numbers. The message order expected below depends on that.
  PacketBuilder first(kLink, kUs);
  first.message(Echo("NET_DEV", "first"))
      .message(Message(kUs, "no origin", "AREA:NET_DEV\rNo origin line\r"))
      .message(Message(kUs, "for the sysop", "Hello sysop\r"));
  packet("00000001.PKT", first.bytes(), 60);
  packet("00000002.PKT", PacketBuilder(kLink, kUs).bytes(), 59);  // 60 bytes
  // Passing false leaves off the packet's end; the message in it is still stored.
  packet("00000003.PKT", PacketBuilder(kLink, kUs).message(Echo("SYSOPS", "no end")).bytes(false), 58);
  // The packet itself is addressed to kOther, while its messages name this node. Both are counted
  // as not addressed to us.
  PacketBuilder transit(kLink, kOther);
  transit.message(Echo("NET_DEV", "routed")).message(Message(kUs, "routed netmail", "Hi\r"));
  packet("00000004.PKT", transit.bytes(), 57);
  PacketBuilder big(kLink, kUs);
  for (int i = 0; i < 30; ++i) big.message(Echo("SYSOPS", "long " + std::to_string(i), std::string(1400, 'b')));
  packet("00000005.PKT", big.bytes(), 56);
  PacketMessage broken = Echo("NET_DEV", "broken");
  // The spoilt type comes after a good message: "before" must be stored although the packet ends
  // up renamed as bad.
  broken.type = 9;
  packet("00000006.PKT", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "before")).message(broken).bytes(), 55);

  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  // The echomail routed here in transit is tossed by the netmail folder pass.
  EXPECT_EQ(subjects("Echo/Net_Dev"), (std::vector<std::string>{"first", "before", "routed"}));
  EXPECT_EQ(messages("Echo/Net_Dev").front(), "1.MSG");  // never touched by TOSS alone
  EXPECT_EQ(dir.readFile("Echo/Net_Dev/1.MSG"), highWaterMark);
  // 30 long messages and the one from the packet without an end.
  EXPECT_EQ(messages("Echo/Sysops").size(), 31u);
  EXPECT_FALSE(dir.exists("Echo/Sysops/1.MSG"));
  // 3.Msg is the first long message, since 1 is kept for the mark and "no end" took 2. The 12
  // characters cut off are the area line: "AREA:" is 5, "SYSOPS" 6 and the carriage return 1.
  EXPECT_TRUE(text("Echo/Sysops/3.Msg") ==
              ek_test::EchomailText("SYSOPS", std::string(1400, 'b'), kLink).substr(12));

  std::vector<std::string> netmail = subjects("Netmail");
  EXPECT_EQ(netmail, (std::vector<std::string>{"for the sysop", "routed netmail"}));
  // 2.Msg is absent because the routed echomail stood there until the netmail folder pass tossed
  // it.
  EXPECT_EQ(header("Netmail/3.Msg").attribute & 0x00A0, 0x00A0);
  EXPECT_EQ(header("Netmail/1.Msg").attribute & 0x00A0, 0);

  EXPECT_EQ(dir.listNames("Inbound"), (std::vector<std::string>{"BAD_BNDL.000", "BAD_BNDL.001"}));
  EXPECT_TRUE(Contains(log(), "    # NULL bundle, deleting.\r\n"));
  EXPECT_TRUE(Contains(log(), "! Grunged Bundle, ofs="));
  EXPECT_TRUE(Contains(log(), "!Renamed '00000006.PKT' to 'BAD_BNDL.001'\r\n"));
  EXPECT_TRUE(Contains(log(), "    # No Origin ........................... 0001\r\n")) << log();
  EXPECT_TRUE(Contains(log(), "    # Not addressed to us ................. 0002\r\n"));
  EXPECT_TRUE(Contains(r.out, "NET_DEV Missing '* Origin:' line, skipping\n"));
  EXPECT_TRUE(messages("Bad").empty());

  // The same packets again: nothing new is stored, the duplicates are
  // counted and saved with their area lines.
  packet("00000001.PKT", first.bytes(), 60);
  packet("00000005.PKT", big.bytes(), 56);
  r = run({"TOSS", "-q"});
  EXPECT_EQ(r.exitCode, 6) << r.out;  // only the netmail was new
  // The three messages and 1.MSG; messages() counts the mark file, subjects() does not.
  EXPECT_EQ(messages("Echo/Net_Dev").size(), 4u);
  EXPECT_EQ(messages("Echo/Sysops").size(), 31u);
  // 30 from the big packet and "first" from the other. The log line checked below holds the 30 of
  // a single packet.
  EXPECT_EQ(messages("Dupes").size(), 31u);
  EXPECT_EQ(text("Dupes/1.Msg").rfind("AREA:NET_DEV\r", 0), 0u);
  EXPECT_TRUE(Contains(log(), "(Dupes=0030)")) << log();
  EXPECT_EQ(dir.readFile("Echo/Net_Dev/1.MSG"), highWaterMark);
}

TEST_F(TossNode, OldestPacketIsTossedFirst) {
  // Names and ages are set against each other: the name that sorts first belongs to the newer
  // packet, so tossing by name would give the opposite order.
  packet("AAAAAAAA.PKT", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "newer")).bytes(), 1);
  packet("ZZZZZZZZ.PKT", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "older")).bytes(), 30);
  EXPECT_EQ(run({"TOSS", "-q"}).exitCode, 1);
  EXPECT_EQ(subjects("Echo/Net_Dev"), (std::vector<std::string>{"older", "newer"}));
}

TEST_F(TossNode, KillOptionDropsRoutedEchomailButNotHiddenAreaLines) {
  // Both messages carry the same area text and are addressed to another node. They differ only in
  // the \x01 before the area line, which keeps the second from being taken for echomail.
  PacketMessage plain = Message(kOther, "plain", ek_test::EchomailText("NET_DEV", "x", kLink));
  PacketMessage hidden = Message(kOther, "hidden", "\x01" + ek_test::EchomailText("NET_DEV", "x", kLink));
  packet("00000001.PKT", PacketBuilder(kLink, kUs).message(plain).message(hidden).bytes(), 5);
  EkResult r = run({"TOSS", "-k"});
  EXPECT_EQ(r.exitCode, 6) << r.out;
  EXPECT_EQ(subjects("Netmail"), std::vector<std::string>{"hidden"});
  EXPECT_TRUE(Contains(r.out, "(routed echomail) - deleted\n"));
}

TEST_F(TossNode, MissingMessageDirectoryKeepsThePacket) {
  // The directory Gone is never created, so storing the netmail fails. The netmail comes first in
  // the packet to show that the echomail behind it is still tossed.
  dir.writeFile("Ek.Cfg",
                "status_log Ek.Log\naddress 2:250/10\nnetmail Gone\nnetfile Inbound\n"
                "outbound Outbound\ndefine_packer zip zip -j -q\n");
  const std::string bytes =
      PacketBuilder(kLink, kUs).message(Message(kUs, "net", "Hi\r")).message(Echo("NET_DEV", "echo")).bytes();
  packet("00000001.PKT", bytes, 5);
  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(messages("Echo/Net_Dev").size(), 1u);
  EXPECT_TRUE(Contains(log(), "!Error: Can't create message\r\n")) << log();
  // The packet is kept whole under the bad name, the message already tossed included.
  EXPECT_EQ(dir.readFile("Inbound/BAD_BNDL.000"), bytes);
}

TEST_F(TossNode, FullDiskEndsWithCodeThreeWithoutReportAndKeepsThePacket) {
  dir.writeFile("Ek.Cfg", dir.readFile("Ek.Cfg") + "dupes 100\n");
  // The first message stays below the limit of 8000 and the second, with 12000 characters of body,
  // cannot. The run thus fails after one message has been stored.
  const std::string bytes = PacketBuilder(kLink, kUs)
                                .message(Echo("NET_DEV", "fits", "small"))
                                .message(Echo("NET_DEV", "too large", std::string(12000, 'x')))
                                .bytes();
  packet("00000001.PKT", bytes, 5);
  ek_test::EkOptions options;
  options.args = {"TOSS"};
  options.cwd = dir.path();
  options.fileSizeLimit = 8000;  // the second message file cannot be written whole
  EkResult r = ek_test::RunEk(options);
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nError writing, is the disk full?\n")) << r.out;
  EXPECT_FALSE(Contains(log(), "END ")) << log();
  // Here the packet keeps its own name, unlike the packets renamed to BAD_BNDL in the tests above.
  EXPECT_EQ(dir.readFile("Inbound/00000001.PKT"), bytes);
  // Only the first subject is checked; what is left of the second message is not part of the test.
  EXPECT_EQ(subjects("Echo/Net_Dev").front(), "fits");
}

}  // namespace
}  // namespace ek
