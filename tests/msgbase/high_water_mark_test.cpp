/*
 * Drives ReadHighWaterMark and SaveHighWaterMark against a 1.MSG in the fixture's directory and
 * compares the resulting file byte for byte. The two calls share run.hwm: a read fills mark1,
 * mark2 and the current value and sets loaded, a test moves the value, and a save writes it back.
 * Saving depends on a preceding read, on the value having moved, and on a run mode and area
 * directory that permit it.
 */
#include "run/area_records.h"
#include "msgbase/high_water_mark.h"

#include "msgbase_fixture.h"

namespace ek {
namespace {

class HighWaterMarkTest : public MsgBaseTest {
 protected:
  // Toss-only mode skips both calls, so the default must be a mode in which marks are used.
  HighWaterMarkTest() { run.opt.runMode = kModeScan; }

  // A 1.MSG as another run left it, with a subject of its own.
  void writeMarks(uint16_t mark1, uint16_t mark2, size_t size = kHighWaterMarkFileSize) {
    MsgHeader h;
    SetField(h.subject, "written before");
    h.replyTo = mark1;
    h.nextReply = mark2;
    std::string bytes = HeaderBytes(h);
    // Cuts the header short when size is small, or pads it with 'x', so leftover old text would
    // show up in a comparison.
    bytes.resize(size, 'x');
    dir.writeFile("AREA/1.MSG", bytes);
  }

  std::string markFile() const { return dir.readFile("AREA/1.MSG"); }

  // The expected 256 bytes, field by field.
  std::string expectedFile(uint16_t mark1, uint16_t mark2, DosStamp stamp = {}) const {
    MsgHeader h;
    SetField(h.from, "EK");
    SetField(h.to, "Nobody in particular");
    SetField(h.subject, "Re: Whatsa high water mark?");
    SetField(h.date, "04 Jul 26  09:05:03");
    // Written and arrived dates carry the same stamp; the default stamp leaves all four fields
    // zero.
    h.dateWrittenDate = h.dateArrivedDate = stamp.date;
    h.dateWrittenTime = h.dateArrivedTime = stamp.time;
    h.replyTo = mark1;
    h.attribute = 0x0009;
    h.nextReply = mark2;
    return HeaderBytes(h) +
           "NOECHO\r\nThis message is used by EK to store the high water mark\r\n\r";
  }
};

TEST_F(HighWaterMarkTest, MissingOrShortFileGivesMarksOfOne) {
  for (bool shortFile : {false, true}) {
    SCOPED_TRACE(shortFile ? "short file" : "missing file");
    if (shortFile) writeMarks(7, 20, 100);
    // Clears the first pass's result, so the short file has to produce the ones itself.
    run.hwm = HighWaterMark{};
    ReadHighWaterMark(run);
    EXPECT_TRUE(run.hwm.loaded);
    EXPECT_EQ(run.hwm.mark1, 1);
    EXPECT_EQ(run.hwm.mark2, 1);
    EXPECT_EQ(run.hwm.value, 1);
  }
}

// The save still clears loaded when it writes nothing. In the first half the value stays at the
// default 1, so no file is created.
TEST_F(HighWaterMarkTest, UnmovedMarkIsNotWritten) {
  ReadHighWaterMark(run);
  SaveHighWaterMark(run);
  EXPECT_FALSE(run.hwm.loaded);
  EXPECT_FALSE(dir.exists("AREA/1.MSG"));

  writeMarks(7, 20);
  std::string before = markFile();
  ReadHighWaterMark(run);
  SaveHighWaterMark(run);
  EXPECT_EQ(markFile(), before);
}

TEST_F(HighWaterMarkTest, SelectedMarkMovesTheOtherStays) {
  struct Case {
    int selected;
    uint16_t read, moved;  // the current mark as read, and as saved
    uint16_t replyTo, nextReply;
  };
  // With mark 2 selected, 7/20 is read as 20; moving it to 25 stores 7/25. The 40000 row exceeds
  // 32767, so a signed 16-bit mark would fail.
  const Case cases[] = {
      {1, 7, 9, 9, 20},
      {2, 20, 25, 7, 25},
      {2, 20, 40000, 7, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    writeMarks(7, 20);
    run.opt.highWaterMarkNumber = c.selected;
    ReadHighWaterMark(run);
    EXPECT_EQ(run.hwm.value, c.read);
    run.hwm.value = c.moved;
    SaveHighWaterMark(run);
    EXPECT_EQ(markFile(), expectedFile(c.replyTo, c.nextReply));
  }
}

TEST_F(HighWaterMarkTest, NewFileIsExactly256BytesAndOpusDateStampsIt) {
  ReadHighWaterMark(run);
  run.hwm.value = 5;
  SaveHighWaterMark(run);
  EXPECT_EQ(markFile(), expectedFile(5, 1));

  run.cfg.opusDate = true;
  ReadHighWaterMark(run);
  run.hwm.value = 6;
  SaveHighWaterMark(run);
  // The stamp packs 4 July 2026, 09:05:02: 0x5CE4 is year 1980+46, month 7, day 4, and 0x48A1 is
  // hour 9, minute 5, two-second unit 1. The odd second 3 is rounded down.
  EXPECT_EQ(markFile(), expectedFile(6, 1, DosStamp{0x5CE4, 0x48A1}));
}

TEST_F(HighWaterMarkTest, LongerFileIsCutTo256Bytes) {
  writeMarks(3, 4, 1000);
  ReadHighWaterMark(run);
  run.hwm.value = 8;
  SaveHighWaterMark(run);
  EXPECT_EQ(markFile(), expectedFile(8, 4));
}

TEST_F(HighWaterMarkTest, SaveHappensOncePerRead) {
  ReadHighWaterMark(run);
  run.hwm.value = 5;
  SaveHighWaterMark(run);
  // Emptying the file makes a second write visible: the first save cleared loaded, so moving the
  // value to 6 without another read must leave the file empty.
  dir.writeFile("AREA/1.MSG", "");
  run.hwm.value = 6;
  SaveHighWaterMark(run);
  EXPECT_EQ(markFile(), "");
}

TEST_F(HighWaterMarkTest, TossOnlyRunAndNoDirectoryNeverTouch1Msg) {
  struct Case {
    const char* name;
    int runMode;
    const char* directory;
  };
  const Case cases[] = {
      {"toss only", kModeToss, "C:\\AREA"},
      {"no area directory", kModeTossScan, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeMarks(7, 20);
    std::string before = markFile();
    run.opt.runMode = c.runMode;
    run.areas.current.directory = c.directory;
    run.hwm = HighWaterMark{};
    // 42 matches neither the stored marks nor the default 1, which shows that the skipped read
    // leaves the value alone.
    run.hwm.value = 42;
    ReadHighWaterMark(run);
    EXPECT_FALSE(run.hwm.loaded);
    EXPECT_EQ(run.hwm.value, 42);
    run.hwm.loaded = true;  // even a mark left loaded is not stored
    SaveHighWaterMark(run);
    EXPECT_EQ(markFile(), before);
  }
  // The loop only proved that an existing file is unchanged; with the file gone, this part proves
  // that none is created.
  ASSERT_TRUE(host.remove("C:\\AREA\\1.MSG"));
  run.opt.runMode = kModeToss;
  run.areas.current.directory = "C:\\AREA";
  ReadHighWaterMark(run);
  run.hwm.loaded = true;
  run.hwm.value = 9;
  SaveHighWaterMark(run);
  EXPECT_FALSE(dir.exists("AREA/1.MSG"));
}

TEST_F(HighWaterMarkTest, FailuresAreLoggedAndKeepTheOldMarks) {
  // Fixes the figure in the log lines: 512 * 1024 bytes is reported as mem=512k.
  host.setAvailableMemory(512 * 1024);
  // Cannot be created: missing area directory.
  run.areas.current.directory = "C:\\GONE";
  ReadHighWaterMark(run);
  run.hwm.value = 5;
  SaveHighWaterMark(run);
  EXPECT_EQ(logText(), "!Unable to create 1.Msg; No such file or directory; mem=512k\r\n");

  // Disk full while rewriting: the old marks stay readable.
  dir.writeFile("Ek.Log", "");
  run.areas.current.directory = "C:\\AREA";
  writeMarks(7, 20);
  ReadHighWaterMark(run);
  run.hwm.value = 30;
  // The fault strikes after 100 of the 256 bytes. A file left at that length would read back as 1
  // and 1, so finding 7 and 20 below shows the old contents survived.
  host.shortWriteAfter(100, "1.MSG");
  SaveHighWaterMark(run);
  EXPECT_EQ(logText(), "!Unable to create 1.Msg; No space left on device; mem=512k\r\n");
  host.clearFaults();
  ReadHighWaterMark(run);
  EXPECT_EQ(run.hwm.mark1, 7);
  EXPECT_EQ(run.hwm.mark2, 20);
}

}  // namespace
}  // namespace ek
