/*
 * Checks that a packet addressed to a node with a pkt_forward entry is added whole to that node's
 * bundle instead of being tossed here. The fixture sets up an outbound area, a zip packer and two
 * forwarding entries, and a case then calls tossBytes and looks at the bundle, the flow file or
 * attach message, NETMAIL and IN. Cases that compare the packed bytes need real zip and unzip
 * programs; others replace the archiver through the host's spawn hook. When forwarding fails, the
 * packet must end up in NETMAIL.
 */
#include "inbound/packet_forward.h"

#include <gtest/gtest.h>

#include <functional>

#include "inbound/packet_toss_fixture.h"
#include "support/outside_program.h"

namespace ek {
namespace {

using ek_test::PacketBuilder;
using ek_test::ProgramInstalled;
using ek_test::ToolOutput;
using ek_test::ZipMembers;

// Packets for 2:250/99, forwarded by pkt_forward into its bundle
// (0000ffa7.MO?, flow file 00fa0063.?LO) in C:\OUT.
class PacketForwardTest : public PacketTossTest {
 protected:
  // The bundle name holds our net and node minus the destination's, as 16-bit hex: 250-250 gives
  // 0000 and 10-99 = -89 gives ffa7. The flow file holds the destination itself, 250 = 00fa and 99
  // = 0063.
  PacketForwardTest() {
    dir.makeDir("OUT");
    run.cfg.outbound = {OutboundArea{"C:\\OUT", 2, {}}};
    // With -j zip stores a file under its bare name, so two packets called TEST.PKT would clash
    // inside one archive unless the tosser keeps them apart.
    run.cfg.packers = {PackerDef{"zip", "zip", "-j -q"}};
    run.cfg.arcmailDayLetters = "FR";
    // The flavour letter picks the flow file: 'C' gives .CLO and 'H' gives .HLO. The flag after it
    // chooses an attach message in place of a flow file.
    run.cfg.pktForward = {PktForward{'C', false, {{2, 250, 30, 0}}},
                          PktForward{'H', false, {{2, 250, 40, 0}, {2, 250, 99, 0}}}};
  }
  std::string transitPacket(const std::string& subject) const {
    return PacketBuilder(kLink, kStranger).netmail(250, 99, subject, "text of " + subject).bytes();
  }
  // A path on the host, not one on drive C, because that is what the flow file and the attach
  // message contain.
  std::string bundle() const { return dir.path("OUT/0000ffa7.FR0"); }
  // An archiver that makes the bundle (named in the directory it runs in)
  // and ends with 0, without running anything.
  void fakeArchiver() {
    host.onSpawn([this](const std::vector<std::string>& argv) {
      // The last two arguments are the archive and the packet to add. Writing the packet's name is
      // enough for cases that only ask whether the bundle exists.
      std::unique_ptr<File> made = host.open(argv[argv.size() - 2], OpenMode::Create);
      return ChildResult{made && made->writeAll(argv.back()) ? 0 : 1, 0};
    });
  }
  // The packets stored in the bundle, in member order.
  std::vector<std::string> bundledPackets() const {
    std::vector<std::string> packets;
    for (const std::string& member : ZipMembers(bundle())) {
      packets.push_back(ToolOutput("/", {"unzip", "-p", bundle(), member}));
    }
    return packets;
  }
};

TEST_F(PacketForwardTest, PacketGoesWholeIntoTheDestinationsBundle) {
  ASSERT_TRUE(ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ProgramInstalled("unzip", "unzip"));
  const std::string packet = transitPacket("first");
  EXPECT_EQ(tossBytes(packet), kTossOk);

  EXPECT_EQ(bundledPackets(), std::vector<std::string>{packet});
  EXPECT_EQ(dir.readFile("OUT/00fa0063.HLO"), "#" + bundle() + "\r\n");
  EXPECT_FALSE(dir.exists("IN/TEST.PKT"));  // gone into the bundle, not left for the caller to delete
  EXPECT_EQ(dir.listNames("OUT"), (std::vector<std::string>{"0000ffa7.FR0", "00fa0063.HLO"}));
  EXPECT_TRUE(messages("NETMAIL").empty());
  EXPECT_EQ(run.totals.notAddressedToUs, 0);
  EXPECT_NE(log().find("    % FORWARD: HOLD 'C:\\IN\\TEST.PKT' from 2:250/20 to 2:250/99\r\n"),
            std::string::npos)
      << log();
  EXPECT_NE(host.console().find("FORWARD: HOLD 'C:\\IN\\TEST.PKT' from 2:250/20 to 2:250/99... "),
            std::string::npos);
}

// Packets often come with names of the sender's making; two of one name
// must not replace each other in the bundle.
TEST_F(PacketForwardTest, PacketsOfOneNameAreBothKept) {
  ASSERT_TRUE(ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ProgramInstalled("unzip", "unzip"));
  const std::string first = transitPacket("first");
  const std::string second = transitPacket("second");
  EXPECT_EQ(tossBytes(first), kTossOk);
  EXPECT_EQ(tossBytes(second), kTossOk);
  EXPECT_EQ(bundledPackets(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(dir.listNames("IN"), std::vector<std::string>{});
}

TEST_F(PacketForwardTest, ZonesAreNotComparedAndTheBundleIsInThePrimaryZone) {
  // The header names zone 3 while the entry says zone 2. Net and node alone decide the match, and
  // the log gives the destination as 2:250/30. For the bundle name, 10-30 = -20 gives ffec.
  PacketBuilder p(kLink, {3, 250, 30, 0});
  fakeArchiver();
  EXPECT_EQ(tossBytes(p.netmail(250, 30, "subject", "text").bytes()), kTossOk);
  EXPECT_EQ(dir.readFile("OUT/00fa001e.CLO"), "#" + dir.path("OUT/0000ffec.FR0") + "\r\n");
  EXPECT_TRUE(dir.exists("OUT/0000ffec.FR0"));
  EXPECT_TRUE(messages("NETMAIL").empty());
  EXPECT_NE(log().find("    % FORWARD: CRASH 'C:\\IN\\TEST.PKT' from 2:250/20 to 2:250/30\r\n"),
            std::string::npos);
}

// A packet that cannot be forwarded is tossed here into the netmail
// directory, as one without a pkt_forward entry.
TEST_F(PacketForwardTest, PacketThatCannotBeForwardedIsTossedHere) {
  // Each case breaks one step of forwarding. The "no entry" case has to stay last, because the
  // loop restores the packers and the faults but not pktForward.
  struct Case {
    const char* label;
    std::function<void()> arrange;
    std::string logged;
  };
  const Case cases[] = {
      {"archiver fails", [&] { run.cfg.packers = {PackerDef{"false", "false", ""}}; },
       "!Error while adding to archive 'C:\\OUT\\0000ffa7.FR0'\r\n"},
      {"archiver missing", [&] { run.cfg.packers = {PackerDef{"x", "no-such-archiver", ""}}; },
       "!Error while adding to archive 'C:\\OUT\\0000ffa7.FR0'\r\n"},
      {"flow file", [&] { host.failCreate(".HLO"); }, "!Error: Can't create .?LO file\r\n"},
      {"no entry", [&] { run.cfg.pktForward.clear(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const std::string& name : messages("NETMAIL")) host.remove(dir.path("NETMAIL/" + name));
    for (const std::string& name : dir.listNames("OUT")) host.remove(dir.path("OUT/" + name));
    run.cfg.packers = {PackerDef{"zip", "zip", "-j -q"}};
    host.clearFaults();
    c.arrange();
    // Both archiver cases log the same line, so the search starts where this case's text begins;
    // otherwise the second would find the first one's.
    const size_t logged = log().size();
    const std::string packet = transitPacket(c.label);
    EXPECT_EQ(tossBytes(packet), kTossOk);
    EXPECT_EQ(messages("NETMAIL").size(), 1u);
    // Unlike a forwarded packet, this one stays in IN for the caller to delete.
    EXPECT_EQ(dir.listNames("IN"), std::vector<std::string>{"TEST.PKT"});
    EXPECT_EQ(dir.readFile("IN/TEST.PKT"), packet);
    // The mail is now in NETMAIL, so a bundle left here would hold a second copy of it.
    EXPECT_FALSE(dir.exists("OUT/0000ffa7.FR0"));
    if (!c.logged.empty()) {
      EXPECT_NE(log().find(c.logged, logged), std::string::npos) << log();
    }
  }
}

TEST_F(PacketForwardTest, MsgEntryAnnouncesTheBundleByAttachMessage) {
  run.cfg.pktForward = {PktForward{'H', true, {{2, 250, 99, 0}}}};
  fakeArchiver();
  EXPECT_EQ(tossBytes(transitPacket("first")), kTossOk);
  EXPECT_EQ(dir.listNames("OUT"), std::vector<std::string>{"0000ffa7.FR0"});
  const std::vector<std::string> names = messages("NETMAIL");
  ASSERT_EQ(names.size(), 1u);
  StoredFile f = stored("NETMAIL/" + names[0]);
  EXPECT_EQ(std::string(f.header.from.data()), "ARCmail");
  // The whole path must fit the subject field, so the scratch directory's path has to be short
  // enough.
  EXPECT_EQ(std::string(f.header.subject.data()), bundle());
  // In the FidoNet attribute word 0x0200 means hold, which matches the entry's 'H'.
  EXPECT_EQ(f.header.attribute, 0x0191 | 0x0200);
}

}  // namespace
}  // namespace ek
