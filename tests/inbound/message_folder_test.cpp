/*
 * Runs ProcessMessageFolder over folders of hand-written message files and checks what becomes of
 * each message: tossed into an echo area, packed for another node, marked Sent, deleted or left
 * alone. A test writes its files, sets the configuration, calls Packing when netmail is to be
 * sent, and then Process. Outbound file names carry net and node in hexadecimal, so 00fa0014 is
 * 250/20, and mail for zone 1 lands in OUT.001 because OUT belongs to zone 2. Several tests
 * process a folder twice to show that nothing goes out again.
 */
#include "inbound/message_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "outbound/open_packets.h"
#include "outbound/pack_recovery.h"
#include "packet_toss_fixture.h"
#include "support/message_file.h"

namespace ek {
namespace {

using ek_test::PacketMessage;

constexpr NetAddress kFar{1, 105, 6, 0};

// The tosser's scratch node with an outbound C:\OUT for zone 2, messages
// written straight into its folders.
class MessageFolderTest : public PacketTossTest {
 protected:
  MessageFolderTest() {
    run.cfg.outbound = {OutboundArea{"C:\\OUT", 2, {}}};
    run.cfg.sysop = "Sam Sysop";
    // A Friday; the Via line of the transit test shows this time as Fri Mar 15 12:30.
    run.opt.startTime = LocalTime{2024, 3, 15, 12, 30, 40, 5, 0};
    run.opt.startDirectory = dir.path();
  }

  // A message file: the header, the text and its NUL.
  void Write(const std::string& rel, const MsgHeader& header, const std::string& text) {
    dir.writeFile(rel, test::MessageFileBytes(header, text));
  }

  // The zone of an address is not passed on: the header takes just net and node. A message for
  // another zone therefore needs an INTL line in its text.
  static MsgHeader Header(const NetAddress& from, const NetAddress& to, uint16_t attribute,
                          const std::string& subject = "Subject") {
    return test::MessageHeader({"Joe Sender", "Sam Sysop", subject, "15 Mar 24  11:00:00"}, attribute,
                               static_cast<uint16_t>(from.net), static_cast<uint16_t>(from.node),
                               static_cast<uint16_t>(to.net), static_cast<uint16_t>(to.node));
  }

  // The text is made for kLink whatever sender the header names, so the "insecure" message has a
  // foreign sender in its header alone.
  static std::string Echo(const std::string& tag, const std::string& body) {
    return ek_test::EchomailText(tag, body, kLink);
  }

  void Packing(int mode = kModeNone) {
    run.opt.runMode = mode;
    run.opt.netmailPass = true;
    run.opt.pack = true;
  }

  void Process(const char* folder = "C:\\NETMAIL") {
    ProcessMessageFolder(run, folder);
    // Packed expects the end mark of a finished packet, so the packets must be closed before a
    // test reads them.
    CloseOpenPackets(run);
  }

  std::vector<PacketMessage> Packed(const std::string& rel) {
    bool endMark = false;
    std::vector<PacketMessage> m = ek_test::ReadPacketMessages(dir.readFile(rel), &endMark);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(endMark) << rel;
    return m;
  }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(MessageFolderTest, EchomailForUsIsTossedFromTheBadFolderAndWhatCannotBeTossedStays) {
  Write("BAD/1.MSG", Header(kLink, kUs, 0, "good"), Echo("AREA.A", "hello"));
  Write("BAD/2.MSG", Header(kLink, kUs, 0, "unknown"), Echo("NO.SUCH", "x"));
  Write("BAD/3.MSG", Header(kLink, kUs, 0, "no origin"), "AREA:AREA.A\rNo origin here\r");
  Write("BAD/4.MSG", Header(kStranger, kUs, 0, "insecure"), Echo("AREA.A", "y"));
  // Addressed to another node, so it is not tossed here even though its area and sender are right.
  Write("BAD/5.MSG", Header(kLink, kStranger, 0, "elsewhere"), Echo("AREA.A", "z"));
  Write("BAD/6.MSG", Header(kLink, kUs, 0, "netmail"), "Just netmail\r");
  // The tag runs to the end of the text without a carriage return, so the area name is never
  // terminated.
  Write("BAD/7.MSG", Header(kLink, kUs, 0, "unterminated"), "AREA:" + std::string(70, 'A'));
  run.cfg.secure = true;
  Process("C:\\BAD");
  EXPECT_EQ(messages("BAD"), (std::vector<std::string>{"2.MSG", "3.MSG", "4.MSG", "5.MSG", "6.MSG", "7.MSG"}));
  ASSERT_EQ(messages("ECHO/A").size(), 1u);
  StoredFile tossed = stored("ECHO/A/" + messages("ECHO/A")[0]);
  EXPECT_EQ(FieldText(tossed.header.subject), "good");
  // rfind with position 0 matches at the start alone, so the stored text must begin with the body
  // and not with the AREA line.
  EXPECT_EQ(tossed.text.rfind("hello\r", 0), 0u);
  EXPECT_NE(log().find("  @ Tossing from 'C:\\Bad'; msgs=0007\r\n"), std::string::npos) << log();
  EXPECT_NE(host.console().find("Area name not terminated properly, can't toss.\n"), std::string::npos);
  EXPECT_NE(host.console().find("AREA.A (SECURITY) 2:250/99 not listed.\n"), std::string::npos);
}

TEST_F(MessageFolderTest, ADuplicateStaysUnlessNoNetDupesIsSet) {
  Write("BAD/1.MSG", Header(kLink, kUs, 0, "once"), Echo("AREA.A", "same"));
  Write("BAD/2.MSG", Header(kLink, kUs, 0, "once"), Echo("AREA.A", "same"));
  Process("C:\\BAD");
  EXPECT_EQ(messages("BAD"), std::vector<std::string>{"2.MSG"});
  // With noNetDupes the duplicate is deleted but not stored: ECHO/A still has one message.
  run.cfg.noNetDupes = true;
  Process("C:\\BAD");
  EXPECT_TRUE(messages("BAD").empty());
  EXPECT_EQ(messages("ECHO/A").size(), 1u);
}

TEST_F(MessageFolderTest, BadFilesAreReportedAndLeftAsTheyAre) {
  MsgHeader grunged = Header(kUs, kLink, kMsgLocal);
  grunged.from.fill('X');  // no NUL in the from field
  Write("NETMAIL/1.MSG", grunged, "Hi\r");
  dir.writeFile("NETMAIL/2.MSG", "");
  dir.writeFile("NETMAIL/3.MSG", "short");
  dir.writeFile("NETMAIL/readme.txt", "not a message");
  // Names that begin with a number but are no message's name, and a link
  // that leads out of the folder: none is opened, none ends the run.
  ScratchDir outside;
  Write("NETMAIL/00012.MSG", Header(kUs, kLink, kMsgLocal | kMsgKillSent, "copy"), "Copy\r");
  Write("NETMAIL/4 (copy).MSG", Header(kUs, kLink, kMsgLocal | kMsgKillSent, "copy"), "Copy\r");
  // The number 4 also begins "4 (copy).MSG"; code that went by the leading number alone would come
  // to this file twice.
  Write("NETMAIL/4.MSG", Header(kUs, kLink, kMsgLocal | kMsgKillSent, "four"), "Four\r");
  const std::string copyBytes = dir.readFile("NETMAIL/00012.MSG");
  Write("victim.msg", Header(kUs, kLink, kMsgLocal, "victim"), "Keep\r");
  outside.writeFile("victim.msg", dir.readFile("victim.msg"));
  // The target is a valid local netmail, so following the link would send it and mark a file
  // outside the folder.
  ASSERT_EQ(symlink(outside.path("victim.msg").c_str(), dir.path("NETMAIL/5.MSG").c_str()), 0);
  Packing();
  Process();
  EXPECT_NE(log().find(":Warning: 'C:\\NETMAIL\\00012.MSG' is not named as a message. Skipping.\r\n"),
            std::string::npos)
      << log();
  EXPECT_NE(log().find(":Warning: 'C:\\NETMAIL\\5.MSG' is a link, not a message. Skipping.\r\n"),
            std::string::npos)
      << log();
  EXPECT_EQ(dir.readFile("NETMAIL/00012.MSG"), copyBytes);
  // Both odd names were written with the same header and text, so one copy of the bytes serves for
  // both.
  EXPECT_EQ(dir.readFile("NETMAIL/4 (copy).MSG"), copyBytes);
  EXPECT_FALSE(dir.exists("NETMAIL/4.MSG"));  // sent once, deleted once
  EXPECT_EQ(outside.readFile("victim.msg"), dir.readFile("victim.msg"));
  ASSERT_EQ(Packed("OUT/00fa0014.OUT").size(), 1u);
  EXPECT_EQ(Packed("OUT/00fa0014.OUT")[0].subject, "four");
  EXPECT_NE(log().find("!Grunged header in 'C:\\NETMAIL\\1.Msg'. Skipping.\r\n"), std::string::npos) << log();
  EXPECT_NE(log().find("'C:\\NETMAIL\\3.Msg' is too short for a message (5 bytes). Skipping."),
            std::string::npos)
      << log();
  EXPECT_EQ(dir.readFile("NETMAIL/3.MSG"), "short");
  EXPECT_EQ(dir.readFile("NETMAIL/readme.txt"), "not a message");
  EXPECT_TRUE(dir.exists("NETMAIL/1.MSG"));
}

TEST_F(MessageFolderTest, LocalNetmailIsSentMarkedSentOrDeletedAndSentMailIsNeverTouched) {
  // The files are written out of order but taken by number, so "kill" from 2.MSG is packed ahead
  // of "keep" from 4.MSG.
  Write("NETMAIL/4.MSG", Header(kUs, kLink, kMsgLocal, "keep"), "First\r");
  Write("NETMAIL/2.MSG", Header(kUs, kLink, kMsgLocal | kMsgKillSent, "kill"), "Second\r");
  Write("NETMAIL/3.MSG", Header(kUs, kLink, kMsgLocal | kMsgSent, "sent"), "Third\r");
  const std::string sentBytes = dir.readFile("NETMAIL/3.MSG");
  Packing();
  Process();
  EXPECT_EQ(messages("NETMAIL"), (std::vector<std::string>{"3.MSG", "4.MSG"}));
  EXPECT_EQ(dir.readFile("NETMAIL/3.MSG"), sentBytes);
  StoredFile kept = stored("NETMAIL/4.MSG");
  EXPECT_TRUE(kept.header.attribute & kMsgSent);
  EXPECT_EQ(kept.text, "First\r");  // local mail gets no Via line
  std::vector<PacketMessage> packed = Packed("OUT/00fa0014.OUT");
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_EQ(packed[0].subject, "kill");
  EXPECT_EQ(packed[1].subject, "keep");
  // The packed text ends in CR LF, while the message file keeps its bare CR.
  EXPECT_EQ(packed[1].text, "First\r\n");
  EXPECT_EQ(run.totals.packSent, 0);  // cleared by the area report
  Process();  // nothing is sent twice
  EXPECT_EQ(Packed("OUT/00fa0014.OUT").size(), 2u);
}

// A run that ends between writing a netmail into the outbound and marking
// it Sent (or deleting it) leaves the next run to take the write back: the
// message goes out once. A KillSent message that cannot be deleted is
// marked Sent instead.
TEST_F(MessageFolderTest, NetmailIsSentOnceWhenTheRunEndsBeforeItIsMarked) {
  struct Case {
    const char* what;
    uint16_t attribute;
    bool failDelete;
    bool diskFullOnMark;  // the write of the Sent mark meets a full disk
    const char* outbound;  // the file the message goes into
  };
  const Case cases[] = {
      {"marked Sent", kMsgLocal, false, true, "OUT/00fa0014.OUT"},
      {"KillSent, not deleted", kMsgLocal | kMsgKillSent, true, false, "OUT/00fa0014.OUT"},
      {"KillSent, neither deleted nor marked", kMsgLocal | kMsgKillSent, true, true, "OUT/00fa0014.OUT"},
      {"file request, neither deleted nor marked", kMsgLocal | kMsgFileRequest, true, true, "OUT/00fa0014.REQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a clean outbound, since a leftover packet would add to the count of
    // "once.zip".
    for (const char* name : {"OUT/00fa0014.OUT", "OUT/00fa0014.REQ", "OUT/00fa0014.FLO", "NETMAIL/2.MSG"}) {
      ::unlink(dir.path(name).c_str());
    }
    host.clearFaults();
    Write("NETMAIL/2.MSG", Header(kUs, kLink, c.attribute, "once.zip"), "Hello\r");
    Packing();
    if (c.failDelete) host.failRemove("2.MSG");
    if (c.diskFullOnMark) {
      host.shortWriteAfter(0, "2.MSG");
      // EXPECT_EXIT runs Process in a child process, which ends with code 3. What the child wrote
      // stays on disk, while run in this process is unchanged, so the calls below act as the next
      // run.
      EXPECT_EXIT(Process(), ::testing::ExitedWithCode(3), "");
    } else {
      Process();
    }
    host.clearFaults();
    // Recovery has to come before the folder is processed again: it takes back the write whose
    // message was never marked, so that sending the message anew does not leave it in the outbound
    // twice.
    RecoverPackJournal(run);
    Process();
    EXPECT_FALSE(dir.exists("EKPACK.JNL"));
    const std::string out = dir.readFile(c.outbound);
    EXPECT_EQ(Count(out, "once.zip"), 1u) << out;
    // A deleted message needs no mark, but one that is still there must be Sent, or a later run
    // would send it again.
    if (dir.exists("NETMAIL/2.MSG")) {
      EXPECT_TRUE(stored("NETMAIL/2.MSG").header.attribute & kMsgSent);
    }
  }
}

TEST_F(MessageFolderTest, TransitMailGetsOneViaLineAndKillSentUnlessSaved) {
  // Neither the sender nor the destination is this node, which makes this mail in transit.
  Write("NETMAIL/1.MSG", Header(kLink, kStranger, kMsgInTransit, "transit"), "Hello\r");
  Write("NETMAIL/2.MSG", Header(kLink, kStranger, 0, "echo"), Echo("AREA.A", "routed"));
  run.cfg.saveForwardedMail = true;
  Packing();
  Process();
  StoredFile kept = stored("NETMAIL/1.MSG");
  EXPECT_TRUE(kept.header.attribute & kMsgSent);
  EXPECT_FALSE(kept.header.attribute & kMsgKillSent);
  const std::string via = "\x01Via EK 2:250/10, Fri Mar 15 12:30 (v1.31)\r";
  // Keeping the message rewrites its file: the last line gains an LF and the Via line follows, the
  // same text as in the packet.
  EXPECT_EQ(kept.text, "Hello\r\n" + via);
  std::vector<PacketMessage> packed = Packed("OUT/00fa0063.OUT");
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_EQ(packed[0].text, "Hello\r\n" + via);
  EXPECT_EQ(Count(packed[1].text, "\x01Via"), 0u);  // no Via on an area line
  Process();
  // The Sent mark keeps the second pass from adding another Via line or packing the message again.
  EXPECT_EQ(Count(stored("NETMAIL/1.MSG").text, "\x01Via"), 1u);
  EXPECT_EQ(Packed("OUT/00fa0063.OUT").size(), 2u);

  Write("NETMAIL/3.MSG", Header(kLink, kStranger, 0, "killed"), "Bye\r");
  run.cfg.saveForwardedMail = false;
  Process();
  EXPECT_FALSE(dir.exists("NETMAIL/3.MSG"));
}

TEST_F(MessageFolderTest, ForwardingObeysNoForwardAndTheForwardLists) {
  run.cfg.noForward = true;
  Write("NETMAIL/5.MSG", Header(kLink, kStranger, 0, "refused"), "a\r");
  // The sender is another node, but kMsgLocal makes this count as local mail, which noForward does
  // not stop.
  Write("NETMAIL/2.MSG", Header(kLink, kStranger, kMsgLocal, "local"), "b\r");
  Packing();
  Process();
  EXPECT_FALSE(stored("NETMAIL/5.MSG").header.attribute & kMsgSent);
  EXPECT_NE(host.console().find("\nNot forwarding: #0005 to 2:250/99"), std::string::npos);
  EXPECT_TRUE(stored("NETMAIL/2.MSG").header.attribute & kMsgSent);

  run.cfg.noForward = false;
  // A match in one list is enough: #5 goes to 250/99, which the forward-to list (250/98) lacks,
  // but its origin 250/20 falls under the whole net 250 in the forward-from list.
  run.routing.forwardTo = {ForwardEntry{false, {{2, 250, 98, 0}}}};
  run.routing.forwardFrom = {ForwardEntry{false, {{2, 250, kAllNumbers, 0}}}};
  Process();  // the origin 2:250/20 is covered by the forward-from list
  EXPECT_FALSE(dir.exists("NETMAIL/5.MSG"));  // forwarded, KillSent

  run.routing.forwardFrom.clear();
  Write("NETMAIL/3.MSG", Header(kLink, kStranger, 0, "not listed"), "c\r");
  Write("NETMAIL/4.MSG", Header(kLink, {2, 250, 98, 0}, 0, "listed"), "d\r");
  Process();
  EXPECT_FALSE(stored("NETMAIL/3.MSG").header.attribute & kMsgSent);
  EXPECT_FALSE(dir.exists("NETMAIL/4.MSG"));  // forwarded, KillSent
}

// Forward-to "file": a transit attach names the file where it arrived in an
// inbound directory. A subject whose file is in none, or any subject of mail
// tossed in transit, stays another node's text: it never becomes a list of
// this node's files to send or to delete.
TEST_F(MessageFolderTest, TransitFileAttachesSendOnlyFilesOfTheInbound) {
  run.cfg.inbound = {InboundDir{"C:\\IN", 0}};
  run.cfg.killForwardedFiles = true;
  run.routing.forwardTo = {ForwardEntry{true, {{2, 250, 98, 0}}}};
  const NetAddress far{2, 250, 98, 0};
  dir.writeFile("IN/REPORT.ZIP", "report");
  dir.writeFile("SECRET.CFG", "password");
  const uint16_t kTossedAttach = kMsgInTransit | kMsgKillSent | kMsgFileAttached;  // as the tosser files it
  // The sender's drive and directory are dropped: d:\files\report.zip becomes report.zip, which is
  // looked for in C:\IN.
  Write("NETMAIL/1.MSG", Header(kLink, far, kTossedAttach, "d:\\files\\report.zip"), "a\r");
  Write("NETMAIL/2.MSG", Header(kLink, far, kTossedAttach, "^C:\\SECRET.CFG"), "b\r");
  Write("NETMAIL/3.MSG", Header(kLink, far, kTossedAttach, "*.*"), "c\r");
  Write("NETMAIL/4.MSG", Header(kLink, far, kTossedAttach, "missing.zip ^C:\\SECRET.CFG"), "d\r");
  Packing();
  Process();
  // The ^ asks for the file to be deleted after sending, as killForwardedFiles is set. The other
  // three subjects add no line.
  EXPECT_EQ(dir.readFile("OUT/00fa0062.FLO"), "^" + dir.path("IN/REPORT.ZIP") + "\n");
  EXPECT_EQ(dir.readFile("SECRET.CFG"), "password");
  std::vector<PacketMessage> packed = Packed("OUT/00fa0062.OUT");
  ASSERT_EQ(packed.size(), 4u);
  EXPECT_EQ(packed[0].subject, "report.zip");
  EXPECT_EQ(packed[1].subject, "^C:\\SECRET.CFG");  // as it came, for the next node
  EXPECT_EQ(packed[2].subject, "*.*");
  EXPECT_EQ(packed[3].subject, "missing.zip ^C:\\SECRET.CFG");
  for (const PacketMessage& m : packed) EXPECT_TRUE(m.attribute & kMsgFileAttached) << m.subject;
  EXPECT_NE(log().find(":Forwarded file '^C:\\SECRET.CFG' is in no inbound directory; #2 goes on without it\r\n"),
            std::string::npos)
      << log();

  // Tossed in transit with this node's address as its origin: sent on as
  // it came, no file of this node listed.
  Write("NETMAIL/5.MSG", Header(kUs, kLink, kMsgInTransit | kMsgKillSent | kMsgFileAttached, "^C:\\SECRET.CFG"),
        "e\r");
  Process();
  // With kUs as its origin the message could pass for this node's own mail; the in-transit bit is
  // what keeps its subject from being read as a list of files.
  EXPECT_FALSE(dir.exists("OUT/00fa0014.FLO"));
  EXPECT_EQ(dir.readFile("SECRET.CFG"), "password");
  std::vector<PacketMessage> sent = Packed("OUT/00fa0014.OUT");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].subject, "^C:\\SECRET.CFG");
}

TEST_F(MessageFolderTest, GateRoutingOnlyForIntlMailWithoutCrashHoldOrDirect) {
  RouteCommand gate;
  gate.flavour = 'H';
  // The first pattern is the gate itself, 2:250/30, and the second the mail it takes, all of zone
  // 1. The flavour 'H' shows in the packet's name as .HUT.
  gate.patterns = {{2, 250, 30, 0}, {1, kAllNumbers, kAllNumbers, 0}};
  run.routing.gateRoutes = {gate};
  const std::string intl = "\x01INTL 1:105/6 2:250/10\r";
  Write("NETMAIL/1.MSG", Header(kUs, kFar, kMsgLocal, "gated"), intl + "One\r");
  Write("NETMAIL/2.MSG", Header(kUs, kFar, kMsgLocal | kMsgCrash, "crash"), intl + "Two\r");
  Write("NETMAIL/3.MSG", Header(kUs, kFar, kMsgLocal | kMsgBit10, "direct"), intl + "Three\r");
  // Without an INTL line nothing in the message tells its zone, so 105/6 is taken to be in zone 2
  // and the packet goes to OUT.
  Write("NETMAIL/4.MSG", Header(kUs, {2, 105, 6, 0}, kMsgLocal, "no intl"), "Four\r");
  Write("NETMAIL/5.MSG", Header(kUs, kFar, kMsgLocal, "inside"), "x \x01INTL 1:105/6 2:250/10\r" + intl);
  Packing();
  Process();
  std::vector<PacketMessage> gated = Packed("OUT/00fa001e.HUT");
  ASSERT_EQ(gated.size(), 2u);
  EXPECT_EQ(gated[0].subject, "gated");
  // The packed header carries the gate's address, 250/30, in place of 105/6.
  EXPECT_EQ(gated[0].destNet, 250);
  EXPECT_EQ(gated[0].destNode, 30);
  EXPECT_EQ(gated[1].subject, "inside");  // the INTL line that begins a line counts
  // Crash gives .CUT and direct .DUT; either flag keeps the message off the gate and sends it
  // straight to 1:105/6, where 0x69 is 105.
  EXPECT_EQ(Packed("OUT.001/00690006.CUT").size(), 1u);
  EXPECT_EQ(Packed("OUT.001/00690006.DUT").size(), 1u);
  EXPECT_EQ(Packed("OUT/00690006.OUT").size(), 1u);
}

TEST_F(MessageFolderTest, PointsAreMappedBothWays) {
  // A point is written as a node of net 900, so 2:900/3 is point 3 of this node.
  run.cfg.pointNetwork = 900;
  run.cfg.akas = {kUs, {2, 900, 0, 0}};
  Write("NETMAIL/1.MSG", Header({2, 900, 3, 0}, kFar, kMsgLocal | kMsgKillSent, "from point"),
        "\x01INTL 1:105/6 2:900/3\rOut\r");
  Write("NETMAIL/2.MSG", Header(kFar, kUs, 0, "to point"), "\x01INTL 2:250/10 1:105/6\r\x01TOPT 3\rIn\r");
  Packing();
  Process();
  std::vector<PacketMessage> out = Packed("OUT.001/00690006.OUT");
  ASSERT_EQ(out.size(), 1u);
  // On the way out the point's address gives way to the node's own 250/10, and the point number
  // moves into an FMPT line.
  EXPECT_EQ(out[0].origNet, 250);
  EXPECT_EQ(out[0].origNode, 10);
  // The literal is split because F is a hexadecimal digit, which "\x01FMPT" would read as part of
  // the escape.
  EXPECT_EQ(out[0].text.rfind("\x01INTL 1:105/6 2:250/10\r\x01" "FMPT 3\rOut\r\n", 0), 0u) << out[0].text;
  EXPECT_NE(out[0].text.find("Mapped From Point 3"), std::string::npos);

  // On the way in, TOPT 3 becomes net 900, node 3 (0x0384 is 900); the INTL line is rewritten to
  // match and the TOPT line goes away.
  std::vector<PacketMessage> in = Packed("OUT/03840003.OUT");
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].text.rfind("\x01INTL 2:900/3 1:105/6\rIn\r\n", 0), 0u) << in[0].text;
  EXPECT_TRUE(messages("NETMAIL").empty());  // mapped without save_mapped_mail: KillSent
}

TEST_F(MessageFolderTest, NetmailForTheSysopGetsExactlyOneAutomaticReply) {
  dir.writeFile("AWAY.TXT", "I am away.\r\n");
  run.cfg.autoReply = true;
  run.cfg.doNotDisturbDays = 3;
  run.cfg.doNotDisturbFile = "C:\\AWAY.TXT";
  // The attach bit with a path as the subject would offer a local file if the reply copied the
  // bit; the last two checks rule that out.
  Write("NETMAIL/2.MSG", Header(kFar, kUs, kMsgFileAttached, "/etc/passwd"),
        "\x01INTL 2:250/10 1:105/6\r\x01" "FMPT 7\rAre you there?\r");
  Packing();
  Process();
  EXPECT_NE(stored("NETMAIL/2.MSG").header.dateArrivedDate, 0);  // stamped
  EXPECT_FALSE(dir.exists("OUT.001"));

  host.setNow(LocalTime{2024, 3, 17, 12, 0, 0, 0, 0});
  Process();  // two days: still waiting
  EXPECT_FALSE(dir.exists("OUT.001"));

  // Four days after arrival the three of doNotDisturbDays are over. The second pass shows that the
  // message is not answered again; timesRead 0xFFFF is the mark left on an answered message.
  host.setNow(LocalTime{2024, 3, 19, 12, 0, 0, 0, 0});
  Process();
  Process();
  EXPECT_EQ(stored("NETMAIL/2.MSG").header.timesRead, 0xFFFF);
  EXPECT_EQ(messages("NETMAIL"), std::vector<std::string>{"2.MSG"});  // the reply was packed and killed
  std::vector<PacketMessage> replies = Packed("OUT.001/00690006.OUT");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].to, "Joe Sender");
  EXPECT_EQ(replies[0].from, "Sam Sysop");
  // The reply turns the INTL addresses round and sends the writer's FMPT 7 back as TOPT 7, so that
  // it reaches the same point.
  EXPECT_EQ(replies[0].text, "\x01INTL 1:105/6 2:250/10\r\x01TOPT 7\rI am away.\r\n");
  EXPECT_EQ(replies[0].attribute & kMsgFileAttached, 0);
  EXPECT_FALSE(dir.exists("OUT.001/00690006.FLO"));
}

}  // namespace
}  // namespace ek
