#include "run/toss_journal.h"

#include <gtest/gtest.h>

#include "dupes/dupe_check.h"
#include "msgbase/stored_message.h"
#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

const JournalPacket kPacket{"Inbound", "00000001.PKT", 1234, 0xBEEF};
const DupeKey kKey{0x1111, 0x2222, 0x3333};

// A run in the scratch directory that tosses kPacket.
class TossJournalTest : public ::testing::Test {
 protected:
  TossJournalTest() { host.changeDirectory(dir.path()); }

  // Stores the message at `offset` into `directory` as `number`, with a
  // pending duplicate key of `tag` when one is given.
  static bool store(RunState& run, uint32_t offset, std::string_view directory, uint16_t number,
                    std::string_view tag = {}, DupeKey key = {}) {
    run.journal.offset = offset;
    run.dupes.pending = !tag.empty();
    if (!tag.empty()) {
      run.areas.current.tag = std::string(tag);
      run.dupes.current().slots.assign(4, DupeKey{});
      run.dupes.current().slots[2] = key;
      run.dupes.pendingSlot = 2;
    }
    if (!JournalBeforeStore(run, directory, number)) return false;
    JournalStored(run, static_cast<uint16_t>(number + 1));
    run.dupes.pending = false;
    return true;
  }

  // One netmail and one echomail stored, then one whose file could not be
  // made, then a netmail more: the failure is checkpointed at the store
  // after it, which holds the keys stored before it.
  void recordFour(RunState& run) {
    BeginJournalPacket(run, kPacket);
    ASSERT_TRUE(store(run, 58, "Netmail", 7));
    ASSERT_TRUE(store(run, 300, "Echo\\Net_Dev", 12, "NET_DEV", kKey));
    run.journal.offset = 700;
    ASSERT_TRUE(JournalBeforeStore(run, "Bad", 3));
    JournalStoreFailed(run);
    ASSERT_TRUE(store(run, 900, "Netmail", 8));
  }

  ScratchDir dir;
  FaultHost host;
};

TEST_F(TossJournalTest, CheckpointsReadBackByTheNextRun) {
  {
    RunState run(host);
    recordFour(run);
  }
  RunState next(host);
  ASSERT_TRUE(ReadTossJournal(next));
  const JournalRecords& records = next.journal.earlier;
  EXPECT_EQ(records.packet, kPacket);
  EXPECT_TRUE(records.checkpoint);
  EXPECT_EQ(records.offset, 900u);
  EXPECT_TRUE(records.failed);
  EXPECT_EQ(records.keys, (std::vector<JournalKey>{{"NET_DEV", kKey}}));
  EXPECT_EQ(records.numbers, (JournalNumbers{{"Netmail", 8}, {"Echo\\Net_Dev", 13}, {"Bad", 3}}));
  EXPECT_FALSE(records.done);
  EXPECT_FALSE(ReadTossJournal(next));  // read once a run
}

// Between checkpoints nothing is written; what was stored after the last
// one is what the next run settles.
TEST_F(TossJournalTest, StoresOfADirectoryItKnowsWaitForTheNextCheckpoint) {
  RunState run(host);
  BeginJournalPacket(run, kPacket);
  ASSERT_TRUE(store(run, 58, "Netmail", 7));
  const std::string first = dir.readFile("EKTOSS.JNL");
  for (uint16_t n = 8; n < 20; ++n) ASSERT_TRUE(store(run, 58u + n * 100u, "Netmail", n, "AREA", DupeKey{n, 0, 0}));
  EXPECT_EQ(dir.readFile("EKTOSS.JNL"), first);
  // Another directory needs its number known before it takes a message.
  ASSERT_TRUE(store(run, 5000, "Bad", 1));
  RunState next(host);
  ASSERT_TRUE(ReadTossJournal(next));
  EXPECT_EQ(next.journal.earlier.offset, 5000u);
  EXPECT_EQ(next.journal.earlier.keys.size(), 12u);
  EXPECT_EQ(next.journal.earlier.numbers, (JournalNumbers{{"Netmail", 20}, {"Bad", 1}}));
}

// A checkpoint cut short by the end of the run is dropped with the key and
// number records written with it, also those that are whole; the resumed
// packet appends after the checkpoint before.
TEST_F(TossJournalTest, ACheckpointCutShortIsDroppedWithItsRecordsAndTheResumedPacketAppends) {
  {
    RunState run(host);
    recordFour(run);
  }
  const std::string whole = dir.readFile("EKTOSS.JNL");
  {
    RunState run(host);
    ASSERT_TRUE(ReadTossJournal(run));
    BeginJournalPacket(run, kPacket);
    for (uint16_t n = 8; n < 300; ++n) ASSERT_TRUE(store(run, 1000u + n, "Netmail", n, "NET_DEV", DupeKey{n, 1, 1}));
  }
  // The checkpoint after 256 stores, with the keys of the stores before it.
  const std::string longer = dir.readFile("EKTOSS.JNL");
  ASSERT_GT(longer.size(), whole.size() + 256 * 15);
  for (size_t cut : {size_t{3}, size_t{40}}) {
    dir.writeFile("EKTOSS.JNL", longer.substr(0, longer.size() - cut));
    RunState run(host);
    ASSERT_TRUE(ReadTossJournal(run));
    EXPECT_EQ(run.journal.earlier.offset, 900u);
    EXPECT_EQ(run.journal.earlier.keys.size(), 1u);
    EXPECT_EQ(run.journal.earlier.numbers.at("Netmail"), 8);
  }
  {
    dir.writeFile("EKTOSS.JNL", longer);
    RunState run(host);
    ASSERT_TRUE(ReadTossJournal(run));
    EXPECT_EQ(run.journal.earlier.offset, 1000u + 8u + 256u);
    EXPECT_EQ(run.journal.earlier.keys.size(), 1u + 256u);
    EXPECT_EQ(run.journal.earlier.numbers.at("Netmail"), 8 + 256);
    BeginJournalPacket(run, kPacket);
    ASSERT_TRUE(store(run, 2000, "Netmail", 500));
    JournalPacketDone(run, 3);
  }
  RunState next(host);
  ASSERT_TRUE(ReadTossJournal(next));
  EXPECT_EQ(next.journal.earlier.numbers.at("Netmail"), 501);
  EXPECT_EQ(next.journal.earlier.offset, kPacket.size);
  EXPECT_TRUE(next.journal.earlier.done);
  EXPECT_EQ(next.journal.earlier.result, 3);
}

TEST_F(TossJournalTest, GoesWithItsPacketOrWhenAnotherBegins) {
  {
    RunState run(host);
    recordFour(run);
    EndJournalPacket(run);
    EXPECT_FALSE(dir.exists("EKTOSS.JNL"));
    recordFour(run);
  }
  RunState next(host);
  ASSERT_TRUE(ReadTossJournal(next));
  BeginJournalPacket(next, JournalPacket{"Inbound", "00000002.PKT", 99, 1});
  EXPECT_FALSE(dir.exists("EKTOSS.JNL"));
  // Nothing is written while no store was recorded; damaged bytes are no
  // journal at all.
  dir.writeFile("EKTOSS.JNL", "not a journal");
  RunState third(host);
  EXPECT_FALSE(ReadTossJournal(third));
  EXPECT_FALSE(dir.exists("EKTOSS.JNL"));
}

// On resuming, each message after the checkpoint is looked for at the next
// number of its directory; the first one missing ends the settling.
TEST_F(TossJournalTest, ResumedMessagesAreFoundWhereTheJournalExpectsThem) {
  MsgHeader header;
  SetField(header.subject, "one");
  const std::string one = StoredMessageBytes(header, "Text one\r", "");
  SetField(header.subject, "two");
  const std::string two = StoredMessageBytes(header, "Text two\r", "");
  dir.makeDir("Netmail");
  dir.writeFile("Netmail/7.Msg", one);
  dir.writeFile("Netmail/8.Msg", "by another program");
  dir.writeFile("Netmail/9.Msg", two);
  {
    RunState run(host);
    BeginJournalPacket(run, kPacket);
    ASSERT_TRUE(store(run, 58, "Netmail", 7));
  }
  RunState run(host);
  ASSERT_TRUE(ReadTossJournal(run));
  BeginJournalPacket(run, kPacket);
  EXPECT_TRUE(run.journal.settling);
  run.journal.offset = 58;
  EXPECT_EQ(FindJournalledCopy(run, "Netmail", one), std::optional<uint16_t>(7));
  JournalStored(run, 8);
  EXPECT_EQ(FindJournalledCopy(run, "Netmail", two), std::optional<uint16_t>(9));  // past 8
  JournalStored(run, 10);
  EXPECT_TRUE(run.journal.settling);
  EXPECT_EQ(FindJournalledCopy(run, "Echo", two), std::nullopt);  // no number known
  EXPECT_FALSE(run.journal.settling);
  EXPECT_EQ(FindJournalledCopy(run, "Netmail", two), std::nullopt);
}

// Before the duplicate file is written while a packet is in hand, the keys
// since the last checkpoint are put on record (a journal is made for them
// when the packet has none yet). The next run takes each of them once for
// the key of its own message, and keeps them on record until a checkpoint
// of its own holds them.
TEST_F(TossJournalTest, KeysPutOnRecordBeforeADuplicateFileWriteAreTheEndedRunsOwn) {
  const DupeKey forwarded{0x4444, 1, 2};
  {
    RunState run(host);
    BeginJournalPacket(run, kPacket);
    ASSERT_TRUE(JournalKeysBeforeDupeWrite(run));  // nothing to record: no journal
    EXPECT_FALSE(dir.exists("EKTOSS.JNL"));
    run.areas.current.tag = "PASS";
    run.dupes.current().slots.assign(4, DupeKey{});
    run.dupes.current().slots[1] = forwarded;
    run.dupes.pendingSlot = 1;
    run.dupes.pending = true;
    JournalForwarded(run);
    EXPECT_FALSE(run.dupes.pending);
    ASSERT_TRUE(run.dupes.beforeWrite());
    ASSERT_TRUE(store(run, 300, "Echo\\Net_Dev", 12, "NET_DEV", kKey));  // a checkpoint before it
    ASSERT_TRUE(run.dupes.beforeWrite());
  }
  RunState next(host);
  ASSERT_TRUE(ReadTossJournal(next));
  EXPECT_EQ(next.journal.earlier.keys, (std::vector<JournalKey>{{"PASS", forwarded}}));
  EXPECT_EQ(next.journal.earlier.keysAfter, (std::vector<JournalKey>{{"NET_DEV", kKey}}));
  BeginJournalPacket(next, kPacket);
  next.areas.current.tag = "NET_DEV";
  EXPECT_FALSE(TakeEndedRunKey(next, forwarded));  // before the checkpoint: passed over, not settled
  EXPECT_TRUE(TakeEndedRunKey(next, kKey));
  EXPECT_FALSE(TakeEndedRunKey(next, kKey));  // a second message with it is a duplicate
  next.journal.offset = 2000;
  ASSERT_TRUE(JournalBeforeStore(next, "Bad", 1));
  RunState third(host);
  ASSERT_TRUE(ReadTossJournal(third));
  EXPECT_EQ(third.journal.earlier.keys, (std::vector<JournalKey>{{"PASS", forwarded}, {"NET_DEV", kKey}}));
  EXPECT_TRUE(third.journal.earlier.keysAfter.empty());
}

// Once a write of the journal fails, the duplicate file takes no keys the
// journal may not hold.
TEST_F(TossJournalTest, AfterAFailedJournalWriteTheDuplicateFileIsNotWritten) {
  RunState run(host);
  BeginJournalPacket(run, kPacket);
  ASSERT_TRUE(store(run, 58, "Netmail", 7));
  host.shortWriteAfter(0, "EKTOSS.JNL");
  EXPECT_FALSE(store(run, 300, "Bad", 1, "NET_DEV", kKey));
  host.clearFaults();
  EXPECT_FALSE(run.dupes.beforeWrite());
  EXPECT_FALSE(JournalKeysBeforeDupeWrite(run));
}

}  // namespace
}  // namespace ek
