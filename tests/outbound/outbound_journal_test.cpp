#include "outbound/outbound_journal.h"

#include <gtest/gtest.h>

#include "msgbase/high_water_mark.h"
#include "msgbase/msg_header.h"
#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

const JournalPacket kPacket{"Inbound", "00000001.PKT", 1234, 0xBEEF};
const std::string kOldPacket = std::string(58, 'h') + std::string("\0\0", 2);
const std::string kOldPath = "Outbound\\00fa0014.OUT";
const std::string kNewPath = "Outbound\\00fa001e.OUT";
const std::string kMessagePath = "Echo\\2.MSG";

std::string MessageBytes(char fill, std::string_view text) {
  return std::string(kMsgHeaderSize, fill) + std::string(text) + std::string(1, '\0');
}

uint16_t Mark(const ScratchDir& dir) {
  const std::string bytes = dir.readFile("Echo/1.MSG");
  MsgHeader header;
  DecodeMsgHeader(reinterpret_cast<const uint8_t*>(bytes.data()), header);
  return header.replyTo;
}

class OutboundJournalTest : public ::testing::Test {
 protected:
  OutboundJournalTest() {
    host.changeDirectory(dir.path());
    dir.writeFile("Outbound/00fa0014.OUT", kOldPacket);
    dir.writeFile("Echo/2.MSG", MessageBytes('a', "Text\r"));
    dir.writeFile("Echo/1.MSG", BuildHighWaterMarkFile(LocalTime{}, false, 5, 9));
  }

  // A packet in hand whose toss made the writes of writeAll() and has stored
  // its messages below offset 300.
  void tossUpTo300(RunState& run) {
    run.journal.active = true;
    run.journal.packet = kPacket;
    BeginOutboundPacket(run, kPacket);
    writeAll(run);
    run.outJournal.below = 300;
  }

  // Records and makes the writes of a flush and a scanned message: the old
  // packet grows, a new one is made, the message gets a new header and
  // SEEN-BY lines after its text.
  void writeAll(RunState& run) {
    ASSERT_TRUE(RecordPacketBeforeWrite(run, kOldPath, nullptr));
    dir.writeFile("Outbound/00fa0014.OUT", kOldPacket.substr(0, 58) + "message one" + std::string("\0\0", 2));
    ASSERT_TRUE(RecordPacketBeforeWrite(run, kNewPath, nullptr));
    dir.writeFile("Outbound/00fa001e.OUT", "new packet");
    const std::string before = MessageBytes('a', "Text\r");
    ScannedMessageBefore record;
    record.path = kMessagePath;
    record.header = std::string_view(before).substr(0, kMsgHeaderSize);
    record.kept = 5;
    record.rest = std::string_view(before).substr(kMsgHeaderSize + 5);
    record.markDirectory = "Echo";
    record.number = 2;
    RecordMessageBeforeWrite(run, record);
    ASSERT_TRUE(WriteMessageRecords(run));
    dir.writeFile("Echo/2.MSG", MessageBytes('b', "Text\rSEEN-BY: 250/10 20\r"));
    dir.writeFile("Echo/1.MSG", BuildHighWaterMarkFile(LocalTime{}, false, 2, 9));
  }

  ScratchDir dir;
  FaultHost host;
};

TEST_F(OutboundJournalTest, UnconfirmedWritesAreUndoneByTheNextRun) {
  {
    RunState run(host);
    writeAll(run);
  }
  RunState next(host);
  RecoverOutboundJournal(next);
  EXPECT_EQ(dir.readFile("Outbound/00fa0014.OUT"), kOldPacket);
  EXPECT_FALSE(dir.exists("Outbound/00fa001e.OUT"));
  EXPECT_EQ(dir.readFile("Echo/2.MSG"), MessageBytes('a', "Text\r"));
  EXPECT_EQ(Mark(dir), 1);  // the scan finds the message unscanned
  EXPECT_FALSE(dir.exists("EKOUT.JNL"));
  EXPECT_EQ(BeginOutboundPacket(next, kPacket), 0u);
}

TEST_F(OutboundJournalTest, ConfirmedWritesStayAndTellHowFarTheTossedPacketWent) {
  const std::string written = kOldPacket.substr(0, 58) + "message one" + std::string("\0\0", 2);
  {
    RunState run(host);
    run.journal.active = true;
    run.journal.packet = kPacket;
    EXPECT_EQ(BeginOutboundPacket(run, kPacket), 0u);
    writeAll(run);
    run.outJournal.below = 300;
    ConfirmOutboundWrites(run);
    // A later flush of the same packet, cut off before its confirmation.
    ASSERT_TRUE(RecordPacketBeforeWrite(run, kOldPath, nullptr));
    dir.writeFile("Outbound/00fa0014.OUT", written + "torn");
  }
  RunState next(host);
  RecoverOutboundJournal(next);
  EXPECT_EQ(dir.readFile("Outbound/00fa0014.OUT"), written);
  EXPECT_EQ(dir.readFile("Outbound/00fa001e.OUT"), "new packet");
  EXPECT_EQ(Mark(dir), 2);
  EXPECT_EQ(BeginOutboundPacket(next, kPacket), 300u);
  const JournalPacket other{"Inbound", "00000002.PKT", 99, 1};
  EXPECT_EQ(BeginOutboundPacket(next, other), 0u);
  EXPECT_FALSE(dir.exists("EKOUT.JNL"));
}

// A flush to free the store of the packet in hand confirms nothing: the
// next flushes onto the same packets write no records, and a run ending
// before a confirmation that cannot wait has the writes of all of them
// undone; that confirmation keeps them all.
TEST_F(OutboundJournalTest, AFlushForRoomLeavesItsWritesToTheNextConfirmation) {
  const std::string grown = kOldPacket.substr(0, 58) + "message one" + std::string("\0\0", 2);
  for (const bool confirmed : {false, true}) {
    SCOPED_TRACE(confirmed ? "confirmed after the next flush" : "ended after the next flush");
    dir.writeFile("Outbound/00fa0014.OUT", kOldPacket);
    dir.writeFile("Echo/2.MSG", MessageBytes('a', "Text\r"));
    dir.writeFile("Echo/1.MSG", BuildHighWaterMarkFile(LocalTime{}, false, 5, 9));
    {
      RunState run(host);
      tossUpTo300(run);
      const std::string before = dir.readFile("EKOUT.JNL");
      ConfirmOutboundWrites(run, true);
      ASSERT_TRUE(RecordPacketBeforeWrite(run, kOldPath, nullptr));
      EXPECT_EQ(dir.readFile("EKOUT.JNL"), before);
      dir.writeFile("Outbound/00fa0014.OUT", grown + "more");
      if (confirmed) ConfirmOutboundWrites(run);
    }
    RunState next(host);
    RecoverOutboundJournal(next);
    EXPECT_EQ(dir.readFile("Outbound/00fa0014.OUT"), confirmed ? grown + "more" : kOldPacket);
    EXPECT_EQ(dir.exists("Outbound/00fa001e.OUT"), confirmed);
    EXPECT_EQ(Mark(dir), confirmed ? 2 : 1);
    EXPECT_EQ(BeginOutboundPacket(next, kPacket), confirmed ? 300u : 0u);
    EndOutboundJournal(next);
    host.remove("EKOUT.JNL");
  }
}

TEST_F(OutboundJournalTest, ConfirmedWritesOfAScanLeaveNothingToUndo) {
  const std::string message = MessageBytes('b', "Text\rSEEN-BY: 250/10 20\r");
  {
    RunState run(host);
    writeAll(run);
    ConfirmOutboundWrites(run);
    EXPECT_EQ(dir.readFile("EKOUT.JNL"), "");
  }
  RunState next(host);
  RecoverOutboundJournal(next);
  EXPECT_EQ(dir.readFile("Echo/2.MSG"), message);
  EXPECT_EQ(dir.readFile("Outbound/00fa001e.OUT"), "new packet");
  EXPECT_FALSE(dir.exists("EKOUT.JNL"));
  writeAll(next);
  ConfirmOutboundWrites(next);
  EndOutboundJournal(next);
  EXPECT_FALSE(dir.exists("EKOUT.JNL"));
}

TEST_F(OutboundJournalTest, ARecordCutShortAndFilesOfOtherKindsAreLeftAlone) {
  dir.writeFile("Ek.Cfg", "address 2:250/10\n");
  {
    RunState run(host);
    ASSERT_TRUE(RecordPacketBeforeWrite(run, "Ek.Cfg", nullptr));
    ASSERT_TRUE(RecordPacketBeforeWrite(run, kOldPath, nullptr));
    dir.writeFile("Outbound/00fa0014.OUT", kOldPacket + "x");
  }
  dir.writeFile("Ek.Cfg", "changed\n");
  // The last record loses its check bytes: the write it announced never began.
  const std::string bytes = dir.readFile("EKOUT.JNL");
  dir.writeFile("EKOUT.JNL", bytes.substr(0, bytes.size() - 1));
  RunState next(host);
  RecoverOutboundJournal(next);
  EXPECT_EQ(dir.readFile("Ek.Cfg"), "changed\n");
  EXPECT_EQ(dir.readFile("Outbound/00fa0014.OUT"), kOldPacket + "x");
  EXPECT_FALSE(dir.exists("EKOUT.JNL"));
}

// Message files the writes made (a private reply's netmail, a folder
// message stored into its area): deleted when the writes are undone, found
// past a number taken meanwhile, a torn one too; the area's mark goes back
// below the one stored there.
TEST_F(OutboundJournalTest, MessageFilesMadeByUnconfirmedWritesAreDeleted) {
  dir.makeDir("Netmail");
  dir.writeFile("Netmail/3.MSG", "someone else's");
  const std::string netmail = MessageBytes('n', "Forwarded privately\r");
  const std::string stored = MessageBytes('s', "Tossed\r");
  {
    RunState run(host);
    run.areas.current.directory = "Echo";
    ASSERT_TRUE(RecordFileBeforeCreate(run, "Netmail", 3, netmail));
    dir.writeFile("Netmail/4.MSG", netmail.substr(0, 200));  // cut short
    ASSERT_TRUE(RecordFileBeforeCreate(run, "Echo", 3, stored));
    dir.writeFile("Echo/3.MSG", stored);
    dir.writeFile("Echo/1.MSG", BuildHighWaterMarkFile(LocalTime{}, false, 3, 9));
  }
  RunState next(host);
  RecoverOutboundJournal(next);
  EXPECT_EQ(dir.listNames("Netmail"), std::vector<std::string>{"3.MSG"});
  EXPECT_FALSE(dir.exists("Echo/3.MSG"));
  EXPECT_TRUE(dir.exists("Echo/2.MSG"));
  EXPECT_EQ(Mark(dir), 2);
  EXPECT_FALSE(dir.exists("EKOUT.JNL"));
}

TEST_F(OutboundJournalTest, MessageFilesMadeByConfirmedWritesStay) {
  const std::string stored = MessageBytes('s', "Tossed\r");
  {
    RunState run(host);
    ASSERT_TRUE(RecordFileBeforeCreate(run, "Echo", 3, stored));
    dir.writeFile("Echo/3.MSG", stored);
    ConfirmOutboundWrites(run);
  }
  RunState next(host);
  RecoverOutboundJournal(next);
  EXPECT_EQ(dir.readFile("Echo/3.MSG"), stored);
}

// A folder message leaves its folder when the writes of its toss are
// confirmed: then, or by the next run when the one that confirmed them
// ended first; never while they can be undone, nor when another file took
// its place.
TEST_F(OutboundJournalTest, FolderMessagesGoOnlyOnceTheirTossIsConfirmed) {
  dir.makeDir("Bad");
  const std::string first = MessageBytes('f', "AREA:NET_DEV\rOne\r");
  const std::string second = MessageBytes('g', "AREA:NET_DEV\rTwo\r");
  dir.writeFile("Bad/1.MSG", first);
  dir.writeFile("Bad/2.MSG", second);
  auto tossed = [&](RunState& run, const char* path, const std::string& bytes) {
    DeleteWhenConfirmed(run, path, static_cast<int64_t>(bytes.size()), std::string_view(bytes).substr(0, kMsgHeaderSize));
  };
  {
    RunState run(host);
    ASSERT_TRUE(RecordFileBeforeCreate(run, "Echo", 3, first));
    tossed(run, "Bad\\1.MSG", first);
    ConfirmOutboundWrites(run);
    EXPECT_FALSE(dir.exists("Bad/1.MSG"));
    EXPECT_EQ(dir.readFile("EKOUT.JNL"), "");
    // The second one's toss is not confirmed.
    tossed(run, "Bad\\2.MSG", second);
    ASSERT_TRUE(RecordFileBeforeCreate(run, "Echo", 4, second));
  }
  RunState next(host);
  RecoverOutboundJournal(next);
  EXPECT_EQ(dir.readFile("Bad/2.MSG"), second);

  // A run that ends after writing the confirmation, before its deletes
  // (with a packet in hand, the confirmation stays in the record).
  dir.writeFile("Bad/1.MSG", first);
  {
    RunState run(host);
    run.journal.active = true;
    run.journal.packet = kPacket;
    ASSERT_TRUE(RecordFileBeforeCreate(run, "Echo", 3, first));
    tossed(run, "Bad\\1.MSG", first);
    tossed(run, "Bad\\2.MSG", second);
    run.outJournal.toDelete.clear();
    ConfirmOutboundWrites(run);
  }
  dir.writeFile("Bad/2.MSG", second + "changed since");
  RunState last(host);
  RecoverOutboundJournal(last);
  EXPECT_FALSE(dir.exists("Bad/1.MSG"));
  EXPECT_EQ(dir.readFile("Bad/2.MSG"), second + "changed since");
}

}  // namespace
}  // namespace ek
