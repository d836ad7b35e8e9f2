/*
 * Packs single netmails with PackNetmailMessage and reads back what reached the outbound: packets,
 * flow files, request files and log lines. The message's attribute bits and the flavour argument
 * decide which of these files are written, and the packer also changes the header it is given,
 * which several tests check. Packets stay open between calls, so they are read through Messages(),
 * which closes them first. The flow and request files are read directly after the call.
 */
#include "outbound/netmail_packer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log.h"
#include "msgbase/packed_message.h"
#include "msgbase/packet_header.h"
#include "outbound/open_packets.h"
#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/packet_builder.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

// Node 2:250/10 on drive C, outbound C:\OUTBOUND for zone 2.
class NetmailPackerTest : public ::testing::Test {
 protected:
  static constexpr NetAddress kUs{2, 250, 10, 0};
  static constexpr NetAddress kFar{1, 105, 6, 0};
  static constexpr NetAddress kNear{2, 250, 20, 0};

  // Drive C is the scratch directory, so C:\OUTBOUND and dir's OUTBOUND are the same place. Zone 2
  // is the primary zone and uses that directory itself; mail for zone 1 is looked for in
  // OUTBOUND.001.
  NetmailPackerTest() {
    host.mapDrive('C', dir.path());
    host.setNow(LocalTime{2026, 7, 4, 9, 5, 3, 6, 0});
    dir.makeDir("OUTBOUND");
    dir.makeDir("FLAGS");
    run.cfg.mainAddress = kUs;
    run.cfg.akas = {kUs};
    run.cfg.primaryZone = 2;
    run.cfg.outbound = {OutboundArea{"C:\\OUTBOUND", 2, {}}};
    run.cfg.flagsDir = "C:\\FLAGS";
    run.opt.startDirectory = dir.path();
    OpenStatusLog(run.log, "C:\\EK.LOG");
  }

  MsgHeader Header(uint16_t attribute, std::string subject) {
    MsgHeader h;
    SetField(h.from, "Sysop");
    SetField(h.to, "Joe");
    SetField(h.subject, subject);
    SetField(h.date, "04 Jul 26  09:00:00");
    h.attribute = attribute;
    h.cost = 7;
    return h;
  }

  // The header is taken by reference because the packer rewrites its subject and attribute. Mind
  // the order of the extra lines: lines2 ends up in front of lines1, and both stand before the
  // body.
  bool Pack(MsgHeader& h, const NetAddress& to, char flavour = 0, std::string_view lines1 = {},
            std::string_view lines2 = {}) {
    return PackNetmailMessage(run, h, "Body\r", lines1, to, kUs, flavour, lines2, true);
  }

  // The messages of a packet file, after the open packets were closed.
  std::vector<ek_test::PacketMessage> Messages(const std::string& rel, PacketHeader* header = nullptr) {
    // A packet that is still open may have bytes not yet written to disk, so closing has to come
    // before the read.
    CloseOpenPackets(run);
    std::string bytes = dir.readFile(rel);
    if (header && bytes.size() >= kPacketHeaderSize) {
      DecodePacketHeader(reinterpret_cast<const uint8_t*>(bytes.data()), *header);
    }
    bool endMark = false;
    std::vector<ek_test::PacketMessage> messages = ek_test::ReadPacketMessages(bytes, &endMark);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(endMark) << rel;
    return messages;
  }

  std::string log() const { return dir.readFile("EK.LOG"); }

  // The order of these three matters: run is built on host, and members are destroyed in reverse,
  // so run goes first and the directory goes last.
  ScratchDir dir;
  FaultHost host;
  RunState run{host};
};

TEST_F(NetmailPackerTest, PacksIntoThePacketOfTheFlavourWithTheMainAddressInItsHeader) {
  MsgHeader h = Header(kMsgPrivate | kMsgLocal | kMsgKillSent | kMsgSent, "Hello");
  ASSERT_TRUE(Pack(h, kNear, 0, "\x01" "FMPT 3\r", "\x01INTL 2:250/20 2:250/10\r"));
  MsgHeader crash = Header(kMsgCrash, "Quick");
  ASSERT_TRUE(Pack(crash, kNear));
  MsgHeader second = Header(0, "Again");
  // Flavour F and flavour 0 without a crash or hold bit lead to the same .OUT file, so this
  // becomes its second message, while the crash mail gets a .CUT of its own.
  ASSERT_TRUE(Pack(second, kNear, 'F'));

  PacketHeader header;
  std::vector<ek_test::PacketMessage> normal = Messages("OUTBOUND/00fa0014.OUT", &header);
  ASSERT_EQ(normal.size(), 2u);
  EXPECT_EQ(header.origZone, 2);
  EXPECT_EQ(header.origNet, 250);
  EXPECT_EQ(header.origNode, 10);
  EXPECT_EQ(header.destNode, 20);
  EXPECT_EQ(normal[0].attribute, kMsgPrivate);  // only the bits a packet carries
  EXPECT_EQ(normal[0].cost, 7);
  EXPECT_EQ(normal[0].origNode, 10);
  EXPECT_EQ(normal[0].destNet, 250);
  EXPECT_EQ(normal[0].subject, "Hello");
  EXPECT_EQ(normal[0].date, "04 Jul 26  09:00:00");
  EXPECT_EQ(normal[0].text, "\x01INTL 2:250/20 2:250/10\r\x01" "FMPT 3\rBody\r");
  EXPECT_EQ(normal[1].subject, "Again");
  std::vector<ek_test::PacketMessage> crashed = Messages("OUTBOUND/00fa0014.CUT");
  ASSERT_EQ(crashed.size(), 1u);
  EXPECT_EQ(crashed[0].subject, "Quick");
  EXPECT_EQ(crashed[0].attribute, kMsgCrash);
}

TEST_F(NetmailPackerTest, AttachesListTheFilesInTheFlowFileAndTheSubject) {
  dir.writeFile("out/a.zip", "a");
  dir.writeFile("out/b.txt", "b");
  MsgHeader h = Header(kMsgLocal | kMsgFileAttached | kMsgCrash, "c:\\out\\a.zip #c:\\out\\b.txt");
  ASSERT_TRUE(Pack(h, kFar));
  // The flow file lists paths of the host system, not the DOS names from the subject, and the
  // leading # is carried over to the line. The subject keeps just the bare file names.
  EXPECT_EQ(dir.readFile("OUTBOUND.001/00690006.CLO"),
            dir.path("out/a.zip") + "\n#" + dir.path("out/b.txt") + "\n");
  EXPECT_EQ(FieldText(h.subject), "a.zip b.txt");
  EXPECT_TRUE(h.attribute & kMsgFileAttached);
  std::vector<ek_test::PacketMessage> packed = Messages("OUTBOUND.001/00690006.CUT");
  ASSERT_EQ(packed.size(), 1u);
  EXPECT_EQ(packed[0].subject, "a.zip b.txt");
  EXPECT_EQ(packed[0].attribute, kMsgFileAttached | kMsgCrash);

  // A flow file whose last line has no line end yet keeps that line whole.
  dir.writeFile("OUTBOUND.001/00690006.CLO", "/last");
  MsgHeader again = Header(kMsgLocal | kMsgFileAttached | kMsgCrash, "c:\\out\\a.zip");
  ASSERT_TRUE(Pack(again, kFar));
  EXPECT_EQ(dir.readFile("OUTBOUND.001/00690006.CLO"), "/last\n" + dir.path("out/a.zip") + "\n");

  // The same attach packed again (its message was not marked sent when the
  // run ended) lists no file twice; the new one is added.
  MsgHeader repeated = Header(kMsgLocal | kMsgFileAttached | kMsgCrash, "c:\\out\\a.zip c:\\out\\b.txt");
  // a.zip is already listed by the call before, so the flow file gains b.txt alone.
  ASSERT_TRUE(Pack(repeated, kFar));
  EXPECT_EQ(dir.readFile("OUTBOUND.001/00690006.CLO"),
            "/last\n" + dir.path("out/a.zip") + "\n" + dir.path("out/b.txt") + "\n");
}

TEST_F(NetmailPackerTest, AttachesOfFilesThatAreMissingOrOutsideTheNodeSendNothing) {
  dir.writeFile("out/secret.txt", "s");
  // Five names, each refused: two missing files, a wildcard, a path outside the mapped drive and a
  // path through a parent directory. The last one names a file that does exist, so it is the form
  // of the path that stops it.
  const std::string subject = "c:\\a.zip #c:\\b.txt c:\\out\\*.arj /etc/hostname ^c:\\..\\out\\secret.txt";
  MsgHeader h = Header(kMsgLocal | kMsgFileAttached | kMsgCrash, subject);
  ASSERT_TRUE(Pack(h, kFar));
  EXPECT_FALSE(dir.exists("OUTBOUND.001/00690006.CLO"));
  EXPECT_EQ(FieldText(h.subject), subject);
  // With nothing attached the bit is cleared and the subject stays as typed, but the message
  // itself is still packed.
  EXPECT_FALSE(h.attribute & kMsgFileAttached);
  EXPECT_EQ(Messages("OUTBOUND.001/00690006.CUT").size(), 1u);
  const std::string text = log();
  EXPECT_NE(text.find(":Can't find file 'c:\\a.zip'\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(":Can't find file '#c:\\b.txt'\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(":Can't find file 'c:\\out\\*.arj'\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(":Won't send '/etc/hostname': it lies outside the node's directories\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(":Won't send '^c:\\..\\out\\secret.txt': it names a parent directory\r\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(dir.exists("out/secret.txt"));
}

// The test above expects no flow file when no name could be attached. One that was there before
// the call must survive the same failure, even when it is empty.
TEST_F(NetmailPackerTest, AnEmptyFlowFileThatWasThereBeforeIsKept) {
  dir.writeFile("OUTBOUND/00fa0014.FLO", "");
  MsgHeader h = Header(kMsgLocal | kMsgFileAttached, "c:\\nothing.zip");
  ASSERT_TRUE(Pack(h, kNear));
  EXPECT_TRUE(dir.exists("OUTBOUND/00fa0014.FLO"));
}

TEST_F(NetmailPackerTest, FileRequestsWriteRequestLinesWithThePasswordOnTheNextName) {
  MsgHeader h = Header(kMsgLocal | kMsgFileRequest, "files.lst !secret nodelist.zip,odd;$(x)|y.txt");
  // The password stands after files.lst but is written on the line of the name that follows it.
  // The comma separates names, while the other signs stay part of the name.
  ASSERT_TRUE(Pack(h, kNear));
  EXPECT_EQ(dir.readFile("OUTBOUND/00fa0014.REQ"),
            "files.lst\r\nnodelist.zip !secret\r\nodd;$(x)|y.txt\r\n");
  // The empty flow file goes along with the request file. No packet is written, because the
  // request replaces the message.
  EXPECT_TRUE(dir.exists("OUTBOUND/00fa0014.FLO"));
  EXPECT_EQ(dir.readFile("OUTBOUND/00fa0014.FLO"), "");
  EXPECT_TRUE(h.attribute & kMsgKillSent);
  EXPECT_FALSE(dir.exists("OUTBOUND/00fa0014.OUT"));
  EXPECT_EQ(dir.listNames("OUTBOUND").size(), 2u);

  // The missing line end is added first, otherwise the two names would run together as
  // old.zipnew.zip.
  dir.writeFile("OUTBOUND/00fa0014.REQ", "old.zip");  // no line end after its last name
  MsgHeader again = Header(kMsgLocal | kMsgFileRequest, "new.zip");
  ASSERT_TRUE(Pack(again, kNear));
  EXPECT_EQ(dir.readFile("OUTBOUND/00fa0014.REQ"), "old.zip\nnew.zip\r\n");
}

TEST_F(NetmailPackerTest, UpdateRequestsCarryTheTimeOfTheLocalFile) {
  dir.writeFile("files/new.zip", "n");
  // The stamp uses an even second because DOS file times count in steps of two. 09:05:02 on that
  // day, taken without a zone offset, is the 1783155902 expected below; a local file that is
  // missing gives +0.
  ASSERT_TRUE(host.setFileStamp("C:\\files\\new.zip", PackDosStamp(LocalTime{2026, 7, 4, 9, 5, 2})));
  MsgHeader h = Header(kMsgLocal | kMsgFileUpdateReq, "c:\\files\\new.zip !pw c:\\files\\gone.zip");
  ASSERT_TRUE(Pack(h, kNear));
  EXPECT_EQ(dir.readFile("OUTBOUND/00fa0014.REQ"), "new.zip +1783155902\r\ngone.zip !pw +0\r\n");
}

// The file exists, yet mail passing through must not send it: the subject keeps its full path and
// no flow file appears beside the packet.
TEST_F(NetmailPackerTest, MailInTransitKeepsItsFiles) {
  dir.writeFile("out/a.zip", "a");
  MsgHeader h = Header(kMsgFileAttached | kMsgInTransit, "c:\\out\\a.zip");
  ASSERT_TRUE(Pack(h, kNear));
  EXPECT_EQ(FieldText(h.subject), "c:\\out\\a.zip");
  EXPECT_EQ(dir.listNames("OUTBOUND"), std::vector<std::string>{"00fa0014.OUT"});
}

TEST_F(NetmailPackerTest, HoldMailForABusyNodeWaitsAndNormalMailIsPacked) {
  // This flag file marks the node as busy: 00fa is net 250, 0014 is node 20 and the extension is
  // the zone.
  dir.writeFile("FLAGS/00fa0014.002", "");
  MsgHeader hold = Header(kMsgHoldForPickup, "later");
  EXPECT_FALSE(Pack(hold, kNear));
  MsgHeader normal = Header(0, "now");
  EXPECT_TRUE(Pack(normal, kNear));
  EXPECT_EQ(dir.listNames("OUTBOUND"), std::vector<std::string>{"00fa0014.OUT"});
}

// Eleven is one more than the table of open packets holds, so at least one packet is closed to
// make room and has to be opened again for the second round.
TEST_F(NetmailPackerTest, ElevenDestinationsShareTheOpenPacketsAndAppendLater) {
  for (int round = 0; round < 2; ++round) {
    for (int16_t node = 1; node <= 11; ++node) {
      MsgHeader h = Header(0, "n" + std::to_string(node));
      ASSERT_TRUE(Pack(h, NetAddress{2, 250, node, 0}));
    }
  }
  for (int node = 1; node <= 11; ++node) {
    char name[32];
    std::snprintf(name, sizeof name, "OUTBOUND/00fa%04x.OUT", node);
    // One message from each round; a packet started anew on reopening would hold one. Messages()
    // also checks that the end mark is still in place.
    EXPECT_EQ(Messages(name).size(), 2u) << name;
  }
}

}  // namespace
}  // namespace ek
