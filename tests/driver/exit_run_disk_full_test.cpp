#include "dupes/dupe_check.h"
#include "run/area_records.h"
#include "run/run_end.h"

#include "driver/load_files.h"
#include "dupes/dupe_database.h"
#include "msgbase/high_water_mark.h"
#include "run/store_message.h"
#include "msgbase/msgbase_fixture.h"

namespace ek {
namespace {

// An area being tossed into: its duplicate record holds the key of a message
// stored (kStored) and the key of the message being written (kPending), and
// the scan moved its high water mark to 9. Drive D is current, C was at start.
class DiskFull : public MsgBaseTest {
 protected:
  void prepare(int runMode) {
    run.opt.runMode = runMode;
    run.cfg.dupeHistoryFile = "C:\\Rivazid.Dat";
    run.cfg.dupes = 3;
    LoadDupeDatabase(run);
    run.areas.current.tag = "TEST";
    SelectDupeArea(run, "TEST");
    CheckAndAddDupe(run.dupes, run.opt.runMode == kModeScan, kStored);
    ConfirmPendingDupe(run.dupes);
    CheckAndAddDupe(run.dupes, run.opt.runMode == kModeScan, kPending);
    run.hwm.value = 9;
    dir.makeDir("D");
    host.mapDrive('D', dir.path("D"));
    run.opt.savedDrive = 'C';
    host.setCurrentDrive('D');
  }

  void writeMessage() {
    MsgHeader header;
    uint16_t counter = 2;
    StoreMessage(run, header, "Body", "", "C:\\AREA", counter);
  }

  static constexpr size_t kEmptyDupeFile = 4102;
  static constexpr DupeKey kStored{0x1234, 0x5CE4, 0x48A1};
  static constexpr DupeKey kPending{0x4321, 0x5CE4, 0x48A2};
};

// Whether the duplicate file's bytes hold the key (its little-endian words).
bool HoldsKey(const std::string& file, const DupeKey& key) {
  const std::string bytes{static_cast<char>(key.crc & 0xFF), static_cast<char>(key.crc >> 8),
                          static_cast<char>(key.date & 0xFF), static_cast<char>(key.date >> 8),
                          static_cast<char>(key.time & 0xFF), static_cast<char>(key.time >> 8)};
  return file.find(bytes) != std::string::npos;
}

TEST_F(DiskFull, SavesTheDupeRecordOnlyWhenTheJobTosses) {
  struct Case {
    const char* name;
    int runMode;
    bool recordSaved, markSaved;
  };
  const Case cases[] = {
      {"toss and scan", kModeTossScan, true, true},
      {"toss only", kModeToss, true, false},  // a toss-only run keeps no mark
      {"scan only", kModeScan, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.writeFile("Rivazid.Dat", "");
    dir.writeFile("AREA/1.MSG", "");
    host.remove("C:\\AREA\\2.Msg");
    EXPECT_EXIT(
        {
          prepare(c.runMode);
          host.shortWriteAfter(50, "/AREA/2.Msg");
          writeMessage();
        },
        ::testing::ExitedWithCode(3),
        "^#0002 \nError writing, is the disk full\\?\n\\[ended on drive C\\]$");
    const std::string dupes = dir.readFile("Rivazid.Dat");
    EXPECT_EQ(dupes.size() > kEmptyDupeFile, c.recordSaved);
    EXPECT_EQ(HoldsKey(dupes, kStored), c.recordSaved);
    // The message not written whole is gone, and so is its key.
    EXPECT_FALSE(HoldsKey(dupes, kPending));
    EXPECT_FALSE(dir.exists("AREA/2.Msg"));
    std::string mark = dir.readFile("AREA/1.MSG");
    EXPECT_EQ(mark.size() == kHighWaterMarkFileSize && WordAt(mark, 184) == 9, c.markSaved);
  }
}

TEST_F(DiskFull, AFailingWriteInsideTheSaveEndsWithoutSavingAgain) {
  EXPECT_EXIT(
      {
        prepare(kModeTossScan);
        host.shortWriteAfter(0, "");  // every file: message, 1.MSG, database
        writeMessage();
      },
      ::testing::ExitedWithCode(3), "disk full\\?\n\\[ended on drive C\\]$");
}

TEST_F(DiskFull, EndsWithCode3WithoutReport) {
  EXPECT_EXIT(
      {
        run.opt.runMode = kModeNone;
        run.totals.mail = 5;
        DiskFullExit(run);
      },
      ::testing::ExitedWithCode(3), "^\nError writing, is the disk full\\?\n\\[ended on drive C\\]$");
  EXPECT_EQ(logText(), "");
}

}  // namespace
}  // namespace ek
