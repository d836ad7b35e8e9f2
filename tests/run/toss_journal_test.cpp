#include "run/toss_journal.h"

#include <gtest/gtest.h>

#include "dupes/dupe_check.h"
#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

const JournalPacket kPacket{"Inbound", "00000001.PKT", 1234, 0xBEEF};

// A run in the scratch directory that stores for kPacket: one netmail, one
// echomail message with its key, one whose file could not be made.
class TossJournalTest : public ::testing::Test {
 protected:
  TossJournalTest() { host.changeDirectory(dir.path()); }

  void recordThree(RunState& run) {
    BeginJournalPacket(run, kPacket);
    run.journal.offset = 58;
    ASSERT_TRUE(JournalBeforeStore(run, "Netmail", 7));
    run.journal.offset = 300;
    run.areas.current.tag = "NET_DEV";
    run.dupes.record.slots.assign(4, DupeKey{});
    run.dupes.record.slots[2] = DupeKey{0x1111, 0x2222, 0x3333};
    run.dupes.pending = true;
    run.dupes.pendingSlot = 2;
    ASSERT_TRUE(JournalBeforeStore(run, "Echo\\Net_Dev", 12));
    run.dupes.pending = false;
    run.journal.offset = 700;
    ASSERT_TRUE(JournalBeforeStore(run, "Bad", 3));
    JournalStoreFailed(run);
  }

  ScratchDir dir;
  FaultHost host;
};

TEST_F(TossJournalTest, StoresReadBackByTheNextRun) {
  {
    RunState run(host);
    recordThree(run);
  }
  RunState next(host);
  ASSERT_TRUE(ReadTossJournal(next));
  const JournalRecords& records = next.journal.earlier;
  EXPECT_EQ(records.packet, kPacket);
  ASSERT_EQ(records.stores.size(), 3u);
  EXPECT_EQ(records.stores[0].offset, 58u);
  EXPECT_EQ(records.stores[0].directory, "Netmail");
  EXPECT_EQ(records.stores[0].number, 7);
  EXPECT_EQ(records.stores[0].tag, "");
  EXPECT_EQ(records.stores[1].tag, "NET_DEV");
  EXPECT_EQ(records.stores[1].key, (DupeKey{0x1111, 0x2222, 0x3333}));
  EXPECT_FALSE(records.stores[1].failed);
  EXPECT_TRUE(records.stores[2].failed);
  EXPECT_FALSE(records.done);
  EXPECT_FALSE(ReadTossJournal(next));  // read once a run
}

// A record cut short by the end of the run is dropped, and the records of
// the resumed packet follow the last whole one.
TEST_F(TossJournalTest, RecordCutShortIsDroppedAndTheResumedPacketAppends) {
  {
    RunState run(host);
    recordThree(run);
  }
  const std::string whole = dir.readFile("EKTOSS.JNL");
  dir.writeFile("EKTOSS.JNL", whole + std::string("\x01\x30\x00garbage", 10));
  {
    RunState run(host);
    ASSERT_TRUE(ReadTossJournal(run));
    EXPECT_EQ(run.journal.earlier.stores.size(), 3u);
    BeginJournalPacket(run, kPacket);
    run.journal.offset = 900;
    ASSERT_TRUE(JournalBeforeStore(run, "Netmail", 8));
    JournalPacketDone(run, 3);
  }
  RunState next(host);
  ASSERT_TRUE(ReadTossJournal(next));
  ASSERT_EQ(next.journal.earlier.stores.size(), 4u);
  EXPECT_EQ(next.journal.earlier.stores[3].offset, 900u);
  EXPECT_TRUE(next.journal.earlier.done);
  EXPECT_EQ(next.journal.earlier.result, 3);
}

TEST_F(TossJournalTest, GoesWithItsPacketOrWhenAnotherBegins) {
  {
    RunState run(host);
    recordThree(run);
    EndJournalPacket(run);
    EXPECT_FALSE(dir.exists("EKTOSS.JNL"));
    recordThree(run);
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

// The in-doubt store is known once, by the message offset and its key.
TEST_F(TossJournalTest, StoredBeforeTheEndAskedOnceForTheMessageInDoubt) {
  RunState run(host);
  run.journal.doubtful = true;
  run.journal.doubt.offset = 300;
  run.journal.doubt.tag = "NET_DEV";
  run.journal.doubt.key = DupeKey{1, 2, 3};
  run.journal.offset = 58;
  EXPECT_FALSE(StoredBeforeTheEnd(run, DupeKey{1, 2, 3}));
  run.journal.offset = 300;
  EXPECT_FALSE(StoredBeforeTheEnd(run, DupeKey{1, 2, 4}));
  run.journal.doubtful = true;
  EXPECT_TRUE(StoredBeforeTheEnd(run, DupeKey{1, 2, 3}));
  EXPECT_FALSE(StoredBeforeTheEnd(run, DupeKey{1, 2, 3}));
}

}  // namespace
}  // namespace ek
