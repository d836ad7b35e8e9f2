/*
 * Calls CreateAttachMessage and reads back the message file it wrote: the fixed header is decoded
 * into fields, and the bytes after it are compared as the body. The fixture puts message 4 into
 * the netmail directory, so the tests expect the new message as 5.Msg.
 */
#include "outbound/attach_message.h"

#include <gtest/gtest.h>

#include <string>

#include "msgbase/msg_header.h"
#include "outbound/outbound_fixture.h"

namespace ek {
namespace {

class AttachMessage : public OutboundTest {
 protected:
  AttachMessage() {
    dir.makeDir("NET");
    // The 200 bytes need not form a message; the file takes up number 4 and lets a later test see
    // whether it was overwritten.
    dir.writeFile("NET/4.MSG", std::string(200, 'x'));
    run.cfg.netmailDir = "C:\\NET";
  }

  // The decoder gets a bare pointer and no length, so `bytes` must hold at least kMsgHeaderSize
  // bytes.
  MsgHeader HeaderOf(const std::string& bytes) {
    MsgHeader header;
    DecodeMsgHeader(reinterpret_cast<const uint8_t*>(bytes.data()), header);
    return header;
  }
};

TEST_F(AttachMessage, InThePrimaryZoneTheBodyIsOneNul) {
  ASSERT_TRUE(CreateAttachMessage(run, 2, 250, 3, "/srv/node/out/0000abcd.PKT", 0x0191, 'H',
                                  "ARCmail", std::nullopt));
  const std::string bytes = dir.readFile("NET/5.Msg");
  // One byte past the header: neither a FLAGS nor an INTL line was written.
  ASSERT_EQ(bytes.size(), kMsgHeaderSize + 1);
  EXPECT_EQ(bytes.back(), '\0');
  const MsgHeader h = HeaderOf(bytes);
  EXPECT_EQ(FieldText(h.from), "ARCmail");
  EXPECT_EQ(FieldText(h.to), "SysOp");
  EXPECT_EQ(FieldText(h.subject), "/srv/node/out/0000abcd.PKT");
  EXPECT_EQ(FieldText(h.date), "04 Jul 26  09:05:03");
  EXPECT_EQ(h.destNode, 3);
  EXPECT_EQ(h.destNet, 250);
  EXPECT_EQ(h.origNode, 1);
  EXPECT_EQ(h.origNet, 250);
  EXPECT_EQ(h.dateWrittenDate, 2);  // destination zone
  EXPECT_EQ(h.dateWrittenTime, 2);  // our zone towards it
  // 'H' adds the hold bit to the attributes passed in: 0x0191 | 0x0200 = 0x0391.
  EXPECT_EQ(h.attribute, 0x0191 | 0x0200);
  EXPECT_EQ(h.timesRead, 0);
  EXPECT_EQ(h.cost, 0);
  EXPECT_EQ(h.dateArrivedDate, 0);
  EXPECT_EQ(h.replyTo, 0);
  EXPECT_EQ(h.nextReply, 0);
  // The counter moves past the number just used, 5.
  EXPECT_EQ(run.cfg.netmailNextMsg, 6);
}

TEST_F(AttachMessage, FlagsLineAndIntlLineForAnotherZone) {
  run.cfg.useFlags = true;
  run.cfg.normalizeZone = true;
  // An aka in the destination's zone. Our zone field then comes out as 1, while the INTL line
  // still names 2:250/1.
  run.cfg.akas = {run.cfg.mainAddress, {1, 100, 7, 0}};
  ASSERT_TRUE(CreateAttachMessage(run, 1, 10, 20, std::string(80, 's'), 0x0181, 1,
                                  "EK v1.31", std::string_view("TFS\r")));
  const std::string bytes = dir.readFile("NET/5.Msg");
  // The literal is split after \x01 because the F of FLAGS is a hex digit and would join the
  // escape. The length 34 is 11 for the FLAGS line, 22 for the INTL line and 1 for the NUL, which
  // a plain C string would lose.
  EXPECT_EQ(bytes.substr(kMsgHeaderSize),
            std::string("\x01" "FLAGS TFS\r\x01INTL 1:10/20 2:250/1\r\0", 34));
  const MsgHeader h = HeaderOf(bytes);
  // The 80 characters of the subject are cut to 71.
  EXPECT_EQ(FieldText(h.subject), std::string(71, 's'));
  EXPECT_EQ(h.attribute, 0x0181 | 0x0002);  // express counts as crash
  EXPECT_EQ(h.dateWrittenDate, 1);
  EXPECT_EQ(h.dateWrittenTime, 1);
}

TEST_F(AttachMessage, NoFlagsLineWithoutUseFlags) {
  ASSERT_TRUE(CreateAttachMessage(run, 2, 250, 3, "x", 0, 'F', "EK", std::string_view("KFS\r")));
  EXPECT_EQ(dir.readFile("NET/5.Msg").substr(kMsgHeaderSize), std::string(1, '\0'));
}

TEST_F(AttachMessage, AMessageOfThatNumberIsNeverOverwritten) {
  // The counter points at a number in use. 4.MSG is recognised although new files end in .Msg, so
  // letter case does not matter, and the message goes to 5.
  run.cfg.netmailNextMsg = 4;
  ASSERT_TRUE(CreateAttachMessage(run, 2, 250, 3, "x", 0, 'F', "EK", std::nullopt));
  EXPECT_EQ(dir.readFile("NET/4.MSG"), std::string(200, 'x'));
  EXPECT_EQ(dir.readFile("NET/5.Msg").size(), kMsgHeaderSize + 1);
}

TEST_F(AttachMessage, DebugLineAndFailure) {
  run.opt.debugLevel = 1;
  // useFlags is not set here, yet the debug line shows the flags text.
  ASSERT_TRUE(CreateAttachMessage(run, 2, 250, 3, "/srv/a.zip", 0, 'F', "EK", std::string_view("TFS")));
  EXPECT_NE(logText().find("^attach C:\\NET\\5.Msg for /srv/a.zip to 2:250/3 TFS\r\n"),
            std::string::npos)
      << logText();
  host.failCreate("NET/");
  EXPECT_FALSE(CreateAttachMessage(run, 2, 250, 3, "x", 0, 'F', "EK", std::nullopt));
  EXPECT_NE(logText().find("!Can't create netmail message; "), std::string::npos) << logText();
}

}  // namespace
}  // namespace ek
