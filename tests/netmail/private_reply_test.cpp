/*
 * Checks sending an echomail reply as private netmail to the address in the origin line of the
 * message it answers. The tests write that message as 7.MSG, the number in reply.replyTo, call
 * SendPrivateReply and compare the netmail file, the console and the next netmail number in the
 * configuration. That number moves on after a send and is given back when no address is found. A
 * journal record lets the next run delete a netmail whose scan did not finish.
 */
#include "netmail/private_reply.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "log/log.h"
#include "msgbase/msg_header.h"
#include "outbound/outbound_journal.h"
#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

// Its own origin line names this node, so a search in the reply instead of the answered message
// would show up as a wrong address.
constexpr const char* kReplyText = "Thanks, that helps.\r--- \r * Origin: Here (2:200/1)\r";

class PrivateReplyTest : public ::testing::Test {
 protected:
  PrivateReplyTest() {
    host.mapDrive('C', dir.path());
    host.changeDirectory(dir.path());
    dir.makeDir("AREA");
    dir.makeDir("NETMAIL");
    run.cfg.netmailDir = "C:\\NETMAIL";
    run.cfg.mainAddress = {2, 200, 1, 0};
    run.cfg.primaryZone = 2;
    run.areas.current.directory = "C:\\AREA";
    OpenStatusLog(run.log, "C:\\Ek.Log");

    SetField(reply.from, "Sysop Here");
    SetField(reply.to, "Point Three");
    SetField(reply.subject, "Re: Modems");
    SetField(reply.date, "04 Jul 26  09:05:03");
    // The 7 selects the answered message. The other link, the cost, the nets and four of the flags
    // hold values that the netmail must not inherit, so a header copied unchanged fails the
    // comparison.
    reply.replyTo = 7;
    reply.nextReply = 9;
    reply.cost = 12;
    reply.origNet = reply.destNet = 1;
    reply.attribute = kMsgPrivate | kMsgRecd | kMsgSent | kMsgInTransit | kMsgOrphan |
                      kMsgKillSent | kMsgLocal;
  }

  // The answered message 7 of the area, ending with the given origin line.
  void writeAnswered(const std::string& origin) {
    MsgHeader answered;
    SetField(answered.subject, "Modems");
    uint8_t bytes[kMsgHeaderSize];
    EncodeMsgHeader(answered, bytes);
    // A SEEN-BY line follows the origin line, so the address cannot be found by taking the last
    // line of the text.
    dir.writeFile("AREA/7.MSG", std::string(reinterpret_cast<char*>(bytes), kMsgHeaderSize) +
                                    "Which modem?\r--- \r" + origin +
                                    "\rSEEN-BY: 200/1\r" + std::string(1, '\0'));
  }

  static std::string HeaderBytes(const MsgHeader& header) {
    uint8_t bytes[kMsgHeaderSize];
    EncodeMsgHeader(header, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), kMsgHeaderSize);
  }

  // The netmail file expected for a reply address and its control lines.
  std::string expectedNetmail(int16_t net, int16_t node, const std::string& controls) const {
    // Names, subject and date come from the reply. The zone and the point are not set in the
    // header; they appear in the control lines, which stand before the text.
    MsgHeader netmail = reply;
    netmail.origNet = 200;
    netmail.origNode = 1;
    netmail.destNet = static_cast<uint16_t>(net);
    netmail.destNode = static_cast<uint16_t>(node);
    netmail.replyTo = netmail.nextReply = netmail.cost = 0;
    netmail.attribute = kMsgPrivate | kMsgKillSent | kMsgLocal;
    return HeaderBytes(netmail) + controls +
           "Forwarded privately in response to an echomail message in FIDO.TEST.\r\r" +
           kReplyText + std::string(1, '\0');
  }

  ScratchDir dir;
  FaultHost host;
  RunState run{host};
  MsgHeader reply;
};

TEST_F(PrivateReplyTest, AddressedFromTheOriginLine) {
  struct Case {
    const char* origin;
    int16_t net, node;
    const char* controls;
    const char* console;
  };
  // The last origin line wins over a quoted one, and within it the last parentheses. A missing
  // zone becomes the node's own zone 2. An INTL line is expected when the zone differs from 2 and
  // a TOPT line when the point is not 0, so 3:250/10.3 needs both and 2:250/10 neither.
  const Case cases[] = {
      {" * Origin: quoted (1:1/1)\r--- \r * Origin: Point (2:250/10.3)", 250, 10, "\x01TOPT 3\r",
       "2:250/10.3"},
      {" * Origin: Other zone (3:250/10)", 250, 10, "\x01INTL 3:250/10 2:200/1\r", "3:250/10.0"},
      {" * Origin: (Paren) in name (3:250/10.3)", 250, 10,
       "\x01INTL 3:250/10 2:200/1\r\x01TOPT 3\r", "3:250/10.3"},
      {" * Origin: No zone (250/10)", 250, 10, "", "2:250/10.0"},
      {" * Origin: Same zone (2:250/10)", 250, 10, "", "2:250/10.0"},
      {" * Origin: Domain (2:250/10@fidonet)", 250, 10, "", "2:250/10.0"},
  };
  // The files of earlier cases stay and each send takes the next number, so the names run from
  // 1.Msg to 6.Msg.
  uint16_t number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    host.clearConsole();
    writeAnswered(c.origin);
    ASSERT_EQ(SendPrivateReply(run, reply, kReplyText, "FIDO.TEST"), 0);
    std::string name = "NETMAIL/" + std::to_string(number) + ".Msg";
    EXPECT_EQ(dir.readFile(name), expectedNetmail(c.net, c.node, c.controls));
    EXPECT_EQ(host.console(),
              std::string("\r\nSending privately via NetMail to ") + c.console + "...\n");
    EXPECT_EQ(run.cfg.netmailNextMsg, ++number);
  }
}

TEST_F(PrivateReplyTest, NoReplyAddressLeavesNothingAndGivesTheNumberBack) {
  const char* origins[] = {
      nullptr,  // the answered message is gone
      " * Missing origin",
      " * Origin: no parentheses 2:250/10",
      " * Origin: nothing after it (",
      " * Origin: no node (2:250)",
      " * Origin: (no digits)",
  };
  run.cfg.netmailNextMsg = 5;
  for (const char* origin : origins) {
    SCOPED_TRACE(origin ? origin : "no answered message");
    host.clearConsole();
    if (origin) {
      writeAnswered(origin);
    } else {
      std::remove(dir.path("AREA/7.MSG").c_str());
    }
    EXPECT_EQ(SendPrivateReply(run, reply, kReplyText, "FIDO.TEST"), -1);
    EXPECT_TRUE(dir.listNames("NETMAIL").empty());
    EXPECT_EQ(run.cfg.netmailNextMsg, 5);
    EXPECT_EQ(host.console(), "\r\nCan't seem to find the reply address.\n");
  }
  // After six failed replies this one still gets number 5; had each failure used up a number, it
  // would be 11.Msg.
  writeAnswered(" * Origin: Point (2:250/10.3)");
  EXPECT_EQ(SendPrivateReply(run, reply, kReplyText, "FIDO.TEST"), 0);
  EXPECT_EQ(dir.listNames("NETMAIL"), std::vector<std::string>{"5.Msg"});
}

TEST_F(PrivateReplyTest, QuietRunPrintsNothing) {
  run.log.verbose = false;
  writeAnswered(" * Origin: Point (2:250/10.3)");
  EXPECT_EQ(SendPrivateReply(run, reply, kReplyText, "FIDO.TEST"), 0);
  std::remove(dir.path("AREA/7.MSG").c_str());
  EXPECT_EQ(SendPrivateReply(run, reply, kReplyText, "FIDO.TEST"), -1);
  // Both the sending line and the complaint are silenced; the return values still tell the
  // outcomes apart.
  EXPECT_EQ(host.console(), "");
}

TEST_F(PrivateReplyTest, ExistingNetmailIsNeverReplaced) {
  run.cfg.netmailNextMsg = 3;
  // New files end in .Msg and this one in .MSG, so the check for a taken number must ignore letter
  // case. Number 3 is skipped, 4 is used and 5 comes next.
  dir.writeFile("NETMAIL/3.MSG", "someone else's");
  writeAnswered(" * Origin: Point (2:250/10.3)");
  EXPECT_EQ(SendPrivateReply(run, reply, kReplyText, "FIDO.TEST"), 0);
  EXPECT_EQ(dir.readFile("NETMAIL/3.MSG"), "someone else's");
  EXPECT_EQ(dir.readFile("NETMAIL/4.Msg"), expectedNetmail(250, 10, "\x01TOPT 3\r"));
  EXPECT_EQ(run.cfg.netmailNextMsg, 5);
}

TEST_F(PrivateReplyTest, NetmailThatCannotBeCreatedKeepsItsNumberUsed) {
  run.cfg.netmailNextMsg = 3;
  host.failCreate("NETMAIL");
  writeAnswered(" * Origin: Point (2:250/10.3)");
  EXPECT_EQ(SendPrivateReply(run, reply, kReplyText, "FIDO.TEST"), -1);
  // Unlike a missing address, a failed creation does not give the number back.
  EXPECT_EQ(run.cfg.netmailNextMsg, 4);
  std::string log = dir.readFile("Ek.Log");
  EXPECT_EQ(log.rfind("!Unable to create netmail msg; ", 0), 0u) << log;
  EXPECT_TRUE(dir.listNames("NETMAIL").empty());
}

// The netmail is part of the scan's writes of its echomail: a run that
// ends before they are confirmed has it deleted, so that the next scan of
// the reply sends it once; a netmail whose record cannot be written is not
// made.
TEST_F(PrivateReplyTest, NetmailOfAScanThatDidNotFinishIsDeletedByTheNextRun) {
  writeAnswered(" * Origin: Point (2:250/10.3)");
  // This file takes number 1, so the netmail becomes 2.Msg and recovery must delete it without
  // touching its neighbour.
  dir.writeFile("NETMAIL/1.MSG", "someone else's");
  ASSERT_EQ(SendPrivateReply(run, reply, kReplyText, "FIDO.TEST"), 0);
  ASSERT_EQ(dir.readFile("NETMAIL/2.Msg"), expectedNetmail(250, 10, "\x01TOPT 3\r"));
  // Closing the journal without confirming the writes leaves its record on disk, which the second
  // RunState on the same host then finds.
  run.outJournal.file.reset();  // the run ends here
  RunState next(host);
  RecoverOutboundJournal(next);
  EXPECT_EQ(dir.listNames("NETMAIL"), std::vector<std::string>{"1.MSG"});
  EXPECT_EQ(dir.readFile("NETMAIL/1.MSG"), "someone else's");

  host.failCreate("EKOUT.JNL");
  // The call ends the process, so it runs in a child. The scratch directory is shared with the
  // child, so the listing below would show a netmail made before its journal record.
  EXPECT_EXIT(SendPrivateReply(run, reply, kReplyText, "FIDO.TEST"), ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(dir.listNames("NETMAIL"), std::vector<std::string>{"1.MSG"});
}

}  // namespace
}  // namespace ek
