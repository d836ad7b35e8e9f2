/*
 * Feeds the duplicate database files that are damaged, cut short or impossible to write, and
 * checks the outcome down to the file's bytes. A header that contradicts itself or the format ends
 * the run with code 2, while a missing tail or an excessive capacity is absorbed and put right at
 * the next save. Failed writes end with code 3. Calls that end the run happen in a death-test
 * child, so the parent's state survives for the next case.
 */
#include <gtest/gtest.h>

#include "dupes/dupe_check.h"
#include "run/area_records.h"
#include "dupes/dupe_database_fixture.h"

namespace ek {
namespace {

using ::testing::ExitedWithCode;
using Answers = std::vector<DupeAnswer>;

// A record needs 54 bytes before its first key, and the header has room for 2048 area keys, so 53
// and 2049 each miss by one. The count is patched in at offset 4. The file must be left untouched.
TEST_F(DupeDatabaseTest, HeaderNoVersion99FileCanHaveEndsTheRun) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"version 98", HeaderBytes(98, kRecordSize, {})},
      {"record size below 54", HeaderBytes(99, 53, {})},
      {"more records than area keys", HeaderBytes(99, kRecordSize, {}).replace(4, 2, Le16(2049))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(c.bytes);
    EXPECT_EXIT(LoadDupeDatabase(run), ExitedWithCode(2), "Wrong duplicate file version\\.");
    EXPECT_EQ(fileBytes(), c.bytes);
  }
}

TEST_F(DupeDatabaseTest, FileShorterThanAHeaderStartsEmpty) {
  for (size_t length : {size_t{0}, size_t{100}, kDupeHeaderSize - 1}) {
    SCOPED_TRACE(length);
    writeFile(std::string(length, '\x55'));
    LoadDupeDatabase(run);
    EXPECT_EQ(fileBytes(), HeaderBytes(99, kRecordSize, {}));
    EXPECT_EQ(toss("AREA", {Key(1), Key(1)}), (Answers{kNew, kDup}));
    // Closes the database so that the next length is loaded as a new file.
    CloseDupeDatabase(run);
  }
}

TEST_F(DupeDatabaseTest, TruncatedRecordReadsAsZerosAndIsWrittenWhole) {
  const std::string record = RecordBytes(kRecordSize, "AREA", 3, 1, {Key(1)});
  // 60 bytes are the 54 before the slots plus one 6-byte key, so Key(1) survives and the other two
  // slots are missing.
  writeFile(HeaderBytes(99, kRecordSize, {"AREA"}) + record.substr(0, 60));
  LoadDupeDatabase(run);
  EXPECT_EQ(toss("AREA", {Key(1), Key(2)}), (Answers{kDup, kNew}));
  EXPECT_EQ(fileBytes(), HeaderBytes(99, kRecordSize, {"AREA"}) +
                             RecordBytes(kRecordSize, "AREA", 3, 2, {Key(1), Key(2)}));
}

TEST_F(DupeDatabaseTest, NewRecordGoesToItsSlotWhateverFollowsTheLastRecord) {
  // The header counts no records, so the first one belongs directly after it and its 72 bytes
  // cover the ten stray ones.
  writeFile(HeaderBytes(99, kRecordSize, {}) + std::string(10, '\x77'));
  LoadDupeDatabase(run);
  toss("AREA", {Key(1)});
  EXPECT_EQ(fileBytes(), HeaderBytes(99, kRecordSize, {"AREA"}) +
                             RecordBytes(kRecordSize, "AREA", 3, 1, {Key(1)}));
}

TEST_F(DupeDatabaseTest, ClaimedCapacityBeyondTheRecordStaysInside) {
  writeFile(HeaderBytes(99, kRecordSize, {"AREA"}) +
            RecordBytes(kRecordSize, "AREA", 0xFFFF, 0xFFFF, {Key(1)}));
  LoadDupeDatabase(run);
  // Capacity 0xFFFF is cut to the 3 slots that fit, and the impossible next slot leads to slot 0.
  // Key(2) therefore replaces Key(1), Key(3) and Key(4) follow, and the next slot ends at 3.
  EXPECT_EQ(toss("AREA", {Key(1), Key(2), Key(3), Key(4)}), (Answers{kDup, kNew, kNew, kNew}));
  EXPECT_EQ(fileBytes(), HeaderBytes(99, kRecordSize, {"AREA"}) +
                             RecordBytes(kRecordSize, "AREA", 3, 3, {Key(2), Key(3), Key(4)}));
}

TEST_F(DupeDatabaseTest, RecordWithoutRoomForAKeyStoresNothing) {
  // With 59 bytes, 5 remain after the fixed part, one short of a key. Repeats are then not
  // recognised, and the area does not even enter the header.
  for (uint16_t recordSize : {uint16_t{54}, uint16_t{59}}) {
    SCOPED_TRACE(recordSize);
    const std::string bytes = HeaderBytes(99, recordSize, {});
    writeFile(bytes);
    LoadDupeDatabase(run);
    EXPECT_EQ(toss("AREA", {Key(1), Key(1)}), (Answers{kNew, kNew}));
    CloseDupeDatabase(run);
    EXPECT_EQ(fileBytes(), bytes);
  }
  run.cfg.dupes = 0;  // a file made now for no keys
  dir.writeFile("Rivazid.Dat", "");
  LoadDupeDatabase(run);
  EXPECT_EQ(toss("AREA", {Key(1), Key(1)}), (Answers{kNew, kNew}));
  EXPECT_EQ(fileBytes(), HeaderBytes(99, 54, {}));
}

TEST_F(DupeDatabaseTest, ShortRecordWriteIsADiskFullStop) {
  LoadDupeDatabase(run);
  toss("STORED", {Key(1)});
  // Covers both an area that already has a record in the file and one that gets its first.
  for (const char* tag : {"STORED", "NEW"}) {
    SCOPED_TRACE(tag);
    SelectDupeArea(run, tag);
    CheckAndAddDupe(run.dupes, run.opt.runMode == kModeScan, Key(2));
    // One byte less than a record, the closest a write can come to succeeding.
    host.shortWriteAfter(kRecordSize - 1, "Rivazid");
    EXPECT_EXIT(SaveDupeArea(run), ExitedWithCode(3), "Error writing, is the disk full\\?");
    // The save died in the child, so the fault is still armed here and would carry over into the
    // next round.
    host.clearFaults();
  }
}

TEST_F(DupeDatabaseTest, FreshHeaderThatCannotBeWrittenIsADiskFullStop) {
  host.shortWriteAfter(kDupeHeaderSize - 1, "Rivazid");
  EXPECT_EXIT(LoadDupeDatabase(run), ExitedWithCode(3), "Error writing, is the disk full\\?");
}

TEST_F(DupeDatabaseTest, FileThatCannotBeOpenedEndsTheRun) {
  // Failing to open is code 2, unlike the code 3 of a failed write.
  host.failOpen("Rivazid");
  EXPECT_EXIT(LoadDupeDatabase(run), ExitedWithCode(2), "Error opening C:\\\\Rivazid\\.Dat\n");
}

}  // namespace
}  // namespace ek
