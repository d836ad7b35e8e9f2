/*
 * Follows the duplicate database through normal use and compares the file with bytes built by
 * hand. The usual path is load, select an area, offer keys, save; the fixture's toss() does the
 * last three, and reopen() shows what survives into a later run. Records hold three keys here, so
 * a ring wraps at the fourth. Other cases cover tags that collide, scan mode, a changed `dupes`
 * setting, the NUL file name and the high water mark saved along with an area.
 */
#include <gtest/gtest.h>

#include "dupes/dupe_check.h"
#include "run/area_records.h"
#include "dupes/dupe_database_fixture.h"

namespace ek {
namespace {

using Answers = std::vector<DupeAnswer>;

TEST_F(DupeDatabaseTest, FileBytesAfterCreatingAddingSavingAndReopening) {
  LoadDupeDatabase(run);
  EXPECT_EQ(fileBytes(), HeaderBytes(99, kRecordSize, {}));

  SelectDupeArea(run, "AREA.ONE");
  EXPECT_EQ(CheckAndAddDupe(run.dupes, run.opt.runMode == kModeScan, Key(1)), kNew);
  EXPECT_EQ(CheckAndAddDupe(run.dupes, run.opt.runMode == kModeScan, Key(2)), kNew);
  EXPECT_EQ(CheckAndAddDupe(run.dupes, run.opt.runMode == kModeScan, Key(1)), kDup);
  // Until the save, the area is missing from the file altogether: neither its header key nor its
  // record is there.
  EXPECT_EQ(fileBytes().size(), kDupeHeaderSize) << "keys are written when the area is saved";
  SaveDupeArea(run);
  EXPECT_EQ(fileBytes(), HeaderBytes(99, kRecordSize, {"AREA.ONE"}) +
                             RecordBytes(kRecordSize, "AREA.ONE", 3, 2, {Key(1), Key(2)}));

  reopen();
  // The lower-case tag must find the existing record, whose stored spelling stays as it was.
  EXPECT_EQ(toss("area.one", {Key(1), Key(2), Key(3)}), (Answers{kDup, kDup, kNew}));
  EXPECT_EQ(fileBytes(), HeaderBytes(99, kRecordSize, {"AREA.ONE"}) +
                             RecordBytes(kRecordSize, "AREA.ONE", 3, 3, {Key(1), Key(2), Key(3)}));
}

TEST_F(DupeDatabaseTest, AreasKeepSeparateRingsAlsoUnderOneTagCrc) {
  // Guards the premise: without equal CRCs the test would no longer show that the tag inside the
  // record tells the areas apart.
  ASSERT_EQ(TagCrc16("AREA.DAD"), TagCrc16("AREA.HAA"));
  LoadDupeDatabase(run);
  EXPECT_EQ(toss("AREA.DAD", {Key(1)}), (Answers{kNew}));
  EXPECT_EQ(toss("AREA.HAA", {Key(1), Key(2)}), (Answers{kNew, kNew}));
  EXPECT_EQ(toss("OTHER", {Key(1)}), (Answers{kNew}));
  reopen();
  // Key(2) is new here although the other area with the same CRC already holds it.
  EXPECT_EQ(toss("AREA.DAD", {Key(1), Key(2)}), (Answers{kDup, kNew}));
  EXPECT_EQ(toss("AREA.HAA", {Key(2), Key(1)}), (Answers{kDup, kDup}));
  // Back and forth between the two: each finds its own record every time.
  EXPECT_EQ(toss("AREA.DAD", {Key(2)}), (Answers{kDup}));
  EXPECT_EQ(toss("AREA.HAA", {Key(3)}), (Answers{kNew}));
  EXPECT_EQ(toss("AREA.DAD", {Key(3)}), (Answers{kNew}));
  EXPECT_EQ(toss("AREA.HAA", {Key(3)}), (Answers{kDup}));
  EXPECT_EQ(fileBytes().substr(0, kDupeHeaderSize),
            HeaderBytes(99, kRecordSize, {"AREA.DAD", "AREA.HAA", "OTHER"}));
}

TEST_F(DupeDatabaseTest, RingWrapsAfterCapacityKeys) {
  LoadDupeDatabase(run);
  // Exactly capacity keys between select and save are all written back.
  EXPECT_EQ(toss("AREA", {Key(1), Key(2), Key(3)}), (Answers{kNew, kNew, kNew}));
  // After the last slot is filled the next slot is stored as 3, not 0; the wrap happens when
  // another key arrives.
  EXPECT_EQ(fileBytes().substr(kDupeHeaderSize),
            RecordBytes(kRecordSize, "AREA", 3, 3, {Key(1), Key(2), Key(3)}));

  reopen();
  // Key(4) takes slot 0 from Key(1), so Key(1) is new again and takes slot 1 from Key(2). Key(3)
  // is still in slot 2, and the next slot is 2.
  EXPECT_EQ(toss("AREA", {Key(4), Key(1), Key(3)}), (Answers{kNew, kNew, kDup}));
  EXPECT_EQ(fileBytes().substr(kDupeHeaderSize),
            RecordBytes(kRecordSize, "AREA", 3, 2, {Key(4), Key(1), Key(3)}));
  EXPECT_EQ(toss("AREA", {Key(2)}), (Answers{kNew})) << "pushed out of the ring";
}

TEST_F(DupeDatabaseTest, KeysSharingAMessageCrcAreToldApartAcrossTheWrap) {
  LoadDupeDatabase(run);
  // a and b share CRC 7 and differ in date and time, so a match on the CRC alone would call b a
  // duplicate.
  const DupeKey a{7, 1, 1}, b{7, 2, 2}, c{9, 3, 3}, d{11, 4, 4};
  EXPECT_EQ(toss("AREA", {a, b, c, d}), (Answers{kNew, kNew, kNew, kNew}));  // d pushes a out
  EXPECT_EQ(toss("AREA", {b, a}), (Answers{kDup, kNew}));                    // a pushes b out
  // The ring is now d, a, c with slot 2 next. b is new and pushes c out, so c is new as well.
  EXPECT_EQ(toss("AREA", {b, c}), (Answers{kNew, kNew}));
}

TEST_F(DupeDatabaseTest, ScanOnlyStoresEveryKeyWithoutReportingDuplicates) {
  run.opt.runMode = kModeScan;
  LoadDupeDatabase(run);
  EXPECT_EQ(toss("AREA", {Key(1), Key(1)}), (Answers{kNew, kNew}));
  EXPECT_EQ(fileBytes().substr(kDupeHeaderSize),
            RecordBytes(kRecordSize, "AREA", 3, 2, {Key(1), Key(1)}));
  // toss() reads the mode at each call, so no reopening is needed, and the keys stored during the
  // scan now count as duplicates.
  run.opt.runMode = kModeToss;
  EXPECT_EQ(toss("AREA", {Key(1)}), (Answers{kDup}));
}

// The record size is fixed when the file is created. WIDE asks for 10 keys but gets the 3 that
// fit; NARROW gets a capacity of 2 in a record that is still 72 bytes long. OLD keeps its 3 slots
// even while the setting is 2.
TEST_F(DupeDatabaseTest, ChangedDupesSettingShapesOnlyNewRecords) {
  LoadDupeDatabase(run);
  toss("OLD", {Key(1)});

  run.cfg.dupes = 10;  // the file's records stay 3 slots long
  reopen();
  toss("WIDE", {Key(1)});
  run.cfg.dupes = 2;
  reopen();
  toss("NARROW", {Key(1)});
  EXPECT_EQ(toss("OLD", {Key(2), Key(3)}), (Answers{kNew, kNew}));

  const std::string bytes = fileBytes();
  ASSERT_EQ(bytes.size(), kDupeHeaderSize + 3 * kRecordSize);
  EXPECT_EQ(bytes.substr(2, 2), Le16(kRecordSize));
  EXPECT_EQ(bytes.substr(kDupeHeaderSize, kRecordSize),
            RecordBytes(kRecordSize, "OLD", 3, 3, {Key(1), Key(2), Key(3)}));
  EXPECT_EQ(bytes.substr(kDupeHeaderSize + kRecordSize, kRecordSize),
            RecordBytes(kRecordSize, "WIDE", 3, 1, {Key(1)}));
  EXPECT_EQ(bytes.substr(kDupeHeaderSize + 2 * kRecordSize, kRecordSize),
            RecordBytes(kRecordSize, "NARROW", 2, 1, {Key(1)}));
}

TEST_F(DupeDatabaseTest, TagLongerThanARecordHoldsFindsItsRecordAgain) {
  const std::string tag(60, 'L');
  LoadDupeDatabase(run);
  toss(tag, {Key(1)});
  reopen();
  EXPECT_EQ(toss(tag, {Key(1)}), (Answers{kDup}));
  // One record only: the tag cut to 49 characters was matched, and no second record was added for
  // the same area.
  EXPECT_EQ(fileBytes().size(), kDupeHeaderSize + kRecordSize);
  EXPECT_EQ(fileBytes().substr(kDupeHeaderSize, kDupeTagSize), std::string(49, 'L') + '\0');
}

// A save leaves the area selected, so keys may still be added, and the next save must notice them.
TEST_F(DupeDatabaseTest, KeyStoredAfterASaveIsWrittenAtTheNextSave) {
  LoadDupeDatabase(run);
  toss("AREA", {Key(1)});
  EXPECT_EQ(CheckAndAddDupe(run.dupes, run.opt.runMode == kModeScan, Key(2)), kNew);
  SaveDupeArea(run);
  EXPECT_EQ(fileBytes(), HeaderBytes(99, kRecordSize, {"AREA"}) +
                             RecordBytes(kRecordSize, "AREA", 3, 2, {Key(1), Key(2)}));
}

TEST_F(DupeDatabaseTest, NulNameSwitchesTheDatabaseOff) {
  // Case does not matter, and neither does an extension.
  for (const char* name : {"NUL", "nul", "Nul.Dat"}) {
    SCOPED_TRACE(name);
    run.cfg.dupeHistoryFile = name;
    LoadDupeDatabase(run);
    EXPECT_EQ(toss("AREA", {Key(1), Key(1)}), (Answers{kNew, kNew}));
    CloseDupeDatabase(run);
    // Ek.Log is the fixture's own status log; no database file may appear beside it.
    EXPECT_EQ(dir.listNames(), std::vector<std::string>{"Ek.Log"});
  }
}

TEST_F(DupeDatabaseTest, SelectReadsAndSaveStoresTheHighWaterMark) {
  run.opt.runMode = kModeTossScan;
  dir.makeDir("AREA");
  run.areas.current.directory = "C:\\AREA";
  LoadDupeDatabase(run);
  SelectDupeArea(run, "AREA");
  EXPECT_TRUE(run.hwm.loaded);
  // The directory has no 1.MSG yet, and the mark then starts at 1.
  EXPECT_EQ(run.hwm.value, 1);
  run.hwm.value = 7;
  SaveDupeArea(run);  // no key stored: the record is not written, the mark is
  // The save gives the mark up, so it has to be loaded again before further use.
  EXPECT_FALSE(run.hwm.loaded);
  const std::string mark = dir.readFile("AREA/1.MSG");
  ASSERT_EQ(mark.size(), 256u);
  // The mark is a 16-bit little-endian number at offset 184, so 7 is stored as 07 00.
  EXPECT_EQ(mark.substr(184, 2), Le16(7));
  EXPECT_EQ(fileBytes().size(), kDupeHeaderSize);
}

}  // namespace
}  // namespace ek
