/*
 * Checks how one area of the areas file becomes the current one, and what happens to the high
 * water mark of the area it replaces. A test writes directories and an areas file, loads them into
 * the area table, calls ActivateArea with a tag or an index, and then looks at the current area,
 * the log, the console and the 1.MSG files. Result 0 means the area is in use; with result 1 the
 * bad-message directory C:\BAD takes its place. The calls of a test share one run state, so the
 * mark left by one activation is the starting point of the next.
 */
#include <gtest/gtest.h>

#include <map>

#include "driver/load_files.h"
#include "echo/activate_area.h"
#include "run/area_records.h"
#include "run/run_end.h"
#include "config/areas_test_fixture.h"
#include "base/tag_crc.h"
#include "msgbase/high_water_mark.h"

namespace ek {
namespace {

class ActivateAreaTest : public AreasTest {
 protected:
  // Scan mode is the starting point because a plain toss refuses passthrough areas and leaves the
  // link flags at zero. Tests about the other modes set the mode themselves.
  ActivateAreaTest() { run.opt.runMode = kModeScan; }

  // Loading may write to the console, so it is cleared here and a test sees just what the
  // activation prints.
  void readAreas(const std::string& text) {
    writeAreas(text);
    LoadAreasFile(run);
    host.clearConsole();
  }
  void writeMessage(const std::string& rel) { dir.writeFile(rel, std::string(200, 'm')); }
  void writeMark(const std::string& directory, uint16_t mark) {
    dir.writeFile(directory + "/1.MSG", BuildHighWaterMarkFile(run.host.now(), run.cfg.opusDate, mark, 0));
  }
  bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }
  // Mark 1 (replyTo) of a directory's 1.MSG, -1 when there is none.
  int markIn(const std::string& directory) const {
    // -1 cannot be mistaken for a mark, since a mark read from the file lies between 0 and 65535.
    if (!dir.exists(directory + "/1.MSG")) return -1;
    std::string mark = dir.readFile(directory + "/1.MSG");
    EXPECT_EQ(mark.size(), kHighWaterMarkFileSize);
    // The mark is a 16-bit word at offset 184, low byte first: bytes 09 00 give 9. The casts stop
    // a byte above 127 from turning negative. The size is tested again because EXPECT_EQ reports a
    // short file but does not stop the reads.
    return mark.size() < 186 ? -1 : static_cast<uint8_t>(mark[184]) | static_cast<uint8_t>(mark[185]) << 8;
  }
};

TEST_F(ActivateAreaTest, FindsAreasByTag) {
  for (const char* d : {"ONE", "TWO", "FIRST", "SECOND", "NoLinks"}) dir.makeDir(d);
  // The first line is the origin line and takes no index, so ONE is area 0. The entries vary on
  // purpose: mixed case, a closing backslash, a tag used twice, an area without links and a last
  // line without a line end. The bare 4 after 1:2/3 takes over zone and net and becomes 1:2/4.
  readAreas("Origin\n"
            "C:\\ONE One 1:2/3 4\n"
            "C:\\TWO\\ Two 1:2/5\n"
            "C:\\FIRST DUP 1:2/6\n"
            "C:\\SECOND DUP 1:2/7\n"
            "c:\\NoLinks NOLINKS");
  struct Case {
    const char* tag;
    int result;
    int index;
    const char* tagAfter;
    const char* directory;
    NodeList links;
  } cases[] = {
      {"one", 0, 0, "ONE", "C:\\ONE", {{1, 2, 3, 0}, {1, 2, 4, 0}}},
      {"TWO", 0, 1, "TWO", "C:\\TWO", {{1, 2, 5, 0}}},
      {"Dup", 0, 2, "DUP", "C:\\FIRST", {{1, 2, 6, 0}}},
      {"NOLINKS", 0, 4, "NOLINKS", "C:\\NOLINKS", {}},
      {"MISSING", 1, -1, nullptr, "C:\\BAD", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // Index -1 asks for a search by tag.
    ASSERT_EQ(ActivateArea(run, c.tag, -1), c.result);
    const CurrentArea& current = run.areas.current;
    EXPECT_EQ(current.index, c.index);
    if (c.tagAfter) {
      EXPECT_EQ(current.tag, c.tagAfter);
    }
    EXPECT_EQ(current.directory, c.directory);
    EXPECT_EQ(current.links, c.links);
    EXPECT_FALSE(current.passthrough);
  }
  // Two areas with the same tag are no checksum clash: the first one, C:\FIRST, is taken without a
  // warning.
  EXPECT_FALSE(logged("Warning"));
}

TEST_F(ActivateAreaTest, ActivatesByIndex) {
  dir.makeDir("A");
  dir.makeDir("B");
  readAreas("Origin\nC:\\A AREA.A 1:2/3\nC:\\B AREA.B 1:2/4\n");
  // With an index of 0 or more the tag plays no part, so an empty one will do.
  EXPECT_EQ(ActivateArea(run, "", 1), 0);
  EXPECT_EQ(run.areas.current.tag, "AREA.B");
  EXPECT_EQ(run.areas.current.index, 1);
  // Index 2 is one past the two areas. The valid tag beside it is not used as a way out, and the
  // bad-message directory takes over.
  EXPECT_EQ(ActivateArea(run, "AREA.A", 2), 1);
  EXPECT_EQ(run.areas.current.directory, "C:\\BAD");
}

TEST_F(ActivateAreaTest, AreasFileReadAgainIsSearchedByItsNewTags) {
  for (const char* d : {"A", "B", "C", "D"}) dir.makeDir(d);
  readAreas("Origin\nC:\\A AREA.A 1:2/3\nC:\\B AREA.B 1:2/3\n");
  ASSERT_EQ(ActivateArea(run, "AREA.B", -1), 0);
  readAreas("Origin\nC:\\C AREA.C 1:2/3\nC:\\D AREA.D 1:2/3\n");
  // AREA.B stood at index 1, where AREA.D is now. A lookup still based on the first load would
  // find it there and return 0.
  EXPECT_EQ(ActivateArea(run, "AREA.B", -1), 1);
  ASSERT_EQ(ActivateArea(run, "AREA.D", -1), 0);
  EXPECT_EQ(run.areas.current.index, 1);
  EXPECT_EQ(run.areas.current.directory, "C:\\D");
}

TEST_F(ActivateAreaTest, PassthroughAreaByRunMode) {
  readAreas("Origin\n#C:\\Gone\\Pass PASS 1:2/3\n");
  // C:\Gone\Pass is not created, so the accepted cases also show that a passthrough area needs no
  // directory. A plain toss refuses the area with the warning about the path, a scan with
  // scanNonPassthroughOnly refuses it silently, and a toss and scan run takes it whatever that
  // setting says.
  struct Case {
    int mode;
    bool nonPassthroughOnly;
    int result;
    bool warned;
  } cases[] = {
      {kModeToss, false, 1, true},      {kModeScan, true, 1, false},
      {kModeScan, false, 0, false},     {kModeTossScan, false, 0, false},
      {kModeTossScan, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.nonPassthroughOnly);
    // The log is emptied so that a warning from an earlier case is not counted for this one.
    dir.writeFile("Ek.Log", "");
    run.opt.runMode = c.mode;
    run.cfg.scanNonPassthroughOnly = c.nonPassthroughOnly;
    ASSERT_EQ(ActivateArea(run, "pass", -1), c.result);
    EXPECT_EQ(logged("Warning: Path 'C:\\Gone\\Pass' does not exist!\r\n"), c.warned);
    EXPECT_EQ(run.areas.current.directory, c.result == 0 ? "C:\\GONE\\PASS" : "C:\\BAD");
    EXPECT_EQ(run.areas.current.passthrough, c.result == 0);
  }
}

TEST_F(ActivateAreaTest, MissingDirectoryGoesToBadMessages) {
  readAreas("Origin\nc:\\nowhere\\echo\\ ECHO 1:2/3\n");
  EXPECT_EQ(ActivateArea(run, "ECHO", -1), 1);
  // The warning shows the path with capitals and without the closing backslash, not as the areas
  // file has it.
  EXPECT_TRUE(logged("Warning: Path 'C:\\Nowhere\\Echo' does not exist!\r\n"));
  EXPECT_EQ(run.areas.current.directory, "C:\\BAD");
  // The index goes back to -1, so the bad-message directory does not pass for an entry of the area
  // table.
  EXPECT_EQ(run.areas.current.index, -1);
}

// Three upper-case tags with one checksum, found by trying names in turn.
std::vector<std::string> CollidingTags() {
  std::map<uint16_t, std::vector<std::string>> byCrc;
  // The loop needs no bound: a 16-bit checksum has 65536 values, so two names for each make
  // 131072, and the next name must be the third for one of them.
  for (int i = 0;; ++i) {
    std::string tag = "T" + std::to_string(i);
    auto& tags = byCrc[TagCrc16(tag)];
    tags.push_back(tag);
    if (tags.size() == 3) return tags;
  }
}

TEST_F(ActivateAreaTest, SharedChecksumWarnsAndSearchesOn) {
  std::vector<std::string> tags = CollidingTags();
  const std::string& a = tags[0];
  const std::string& b = tags[1];
  const std::string& c = tags[2];
  dir.makeDir("BDIR");
  // The area of a comes first and has no directory. If the search for b stopped there on the
  // checksum alone, the result would be 1 and the log would name the missing path.
  readAreas("Origin\nC:\\MISSING " + a + " 1:2/3\nC:\\BDIR " + b + " 1:2/4\n");
  const std::string bWarning = "!Warning: Duplicate crc16 detected for areas '" + b + "' and '" + a + "'\r\n";

  // The earlier area's missing directory does not stand in the way.
  EXPECT_EQ(ActivateArea(run, b, -1), 0);
  EXPECT_EQ(run.areas.current.directory, "C:\\BDIR");
  EXPECT_EQ(run.areas.current.index, 1);
  EXPECT_TRUE(logged(bWarning));
  EXPECT_FALSE(logged("does not exist"));

  dir.writeFile("Ek.Log", "");
  // The tag a matches the first area it meets, so there is no clash to report, just its own
  // missing directory.
  EXPECT_EQ(ActivateArea(run, a, -1), 1);
  EXPECT_TRUE(logged("Warning: Path 'C:\\Missing' does not exist!"));
  EXPECT_FALSE(logged("Duplicate crc16"));

  dir.writeFile("Ek.Log", "");
  // The tag c belongs to no area but shares its checksum with both. The search therefore goes
  // through the whole table, warns about a and then b in file order, and ends in the bad-message
  // directory.
  EXPECT_EQ(ActivateArea(run, c, -1), 1);
  EXPECT_EQ(logText(), "!Warning: Duplicate crc16 detected for areas '" + c + "' and '" + a + "'\r\n"
                       "!Warning: Duplicate crc16 detected for areas '" + c + "' and '" + b + "'\r\n");
  EXPECT_EQ(run.areas.current.directory, "C:\\BAD");
}

TEST_F(ActivateAreaTest, NextMessageNumberOncePerRunUnlessConferenceMerge) {
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge);
    ScratchDir node;
    // Drive C moves to a new directory in each round, so the 20.MSG of the first round is not
    // there in the second.
    host.mapDrive('C', node.path());
    node.makeDir("EMPTY");
    node.writeFile("A/3.MSG", std::string(200, 'm'));
    node.writeFile("A/12.MSG", std::string(200, 'm'));
    node.writeFile("Areas.Bbs", "Origin\nC:\\A A 1:2/3\nC:\\EMPTY EMPTY 1:2/4\n");
    run.cfg.conferenceMerge = merge;
    LoadAreasFile(run);

    ASSERT_EQ(ActivateArea(run, "A", -1), 0);
    // One above the highest number, not the count of files: 3.MSG and 12.MSG give 13.
    EXPECT_EQ(run.areas.table[0].nextMessage, 13);
    ASSERT_EQ(ActivateArea(run, "EMPTY", -1), 0);
    EXPECT_EQ(run.areas.table[1].nextMessage, 2);  // 1.MSG is the high water mark

    node.writeFile("A/20.MSG", std::string(200, 'm'));  // written by another program
    ASSERT_EQ(ActivateArea(run, "A", -1), 0);
    // Without conferenceMerge the number found first is kept for the run, so 20.MSG goes unnoticed
    // and 13 stays. With it the directory is read at each activation, and 20 gives 21.
    EXPECT_EQ(run.areas.table[0].nextMessage, merge ? 21 : 13);
  }
}

TEST_F(ActivateAreaTest, LinkFlagsSetUnlessTossOnly) {
  dir.makeDir("A");
  run.cfg.zoneGates = {{{1, 2, 4, 0}, {2, 0, 0, 0}}};
  run.cfg.tinySeenBy = {{1, 2, 5, 0}};
  run.cfg.pointNetwork = 999;
  readAreas("Origin\nC:\\A A 1:2/3 4 5 999/1\n");

  ASSERT_EQ(ActivateArea(run, "A", -1), 0);
  // One word per link, in the order of the areas line. The plain link 1:2/3 has 0x0202; 1:2/4,
  // which is in zoneGates, has 0x0004; 1:2/5, which is in tinySeenBy, has 0x0008; and 1:999/1,
  // whose net is pointNetwork, has 0x0222.
  EXPECT_EQ(run.areas.current.linkFlags, (std::vector<uint16_t>{0x0202, 0x0004, 0x0008, 0x0222}));

  run.areas.current.linkFlags = {0x0202};
  run.opt.runMode = kModeToss;
  ASSERT_EQ(ActivateArea(run, "A", -1), 0);
  // A plain toss works out no flags. It fits the list to the four links, so the word already there
  // stays and the three added ones are 0.
  EXPECT_EQ(run.areas.current.linkFlags, (std::vector<uint16_t>{0x0202, 0, 0, 0}));
}

TEST_F(ActivateAreaTest, TossAndScanRunScansNewLocalMessagesFirst) {
  const std::string longTag(33, 'L');
  // Both tags share directory A with messages 2 to 5, so the cases differ in tag width but not in
  // what there is to scan. The dots fill the tag out to a fixed width: three letters leave 28
  // dots, and 33 letters leave none.
  readAreas("Origin\nC:\\A ONE 1:2/3\nC:\\A " + longTag + " 1:2/3\n");
  for (int m = 2; m <= 5; ++m) writeMessage("A/" + std::to_string(m) + ".MSG");
  struct Case {
    int mode;
    bool verbose;
    uint16_t mark;
    std::string tag;
    std::string line;  // empty: no scan
  } cases[] = {
      {kModeTossScan, true, 3, "ONE", "Scanning ONE " + std::string(28, '.') + " #0003 to #0005 "},
      {kModeTossScan, true, 3, longTag, "Scanning " + longTag + "  #0003 to #0005 "},
      {kModeTossScan, true, 5, "ONE", ""},
      {kModeTossScan, false, 3, "ONE", ""},
      {kModeScan, true, 3, "ONE", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.mode << " " << c.verbose << " " << c.mark);
    writeMark("A", c.mark);
    run.opt.runMode = c.mode;
    run.log.verbose = c.verbose;
    host.clearConsole();
    ASSERT_EQ(ActivateArea(run, c.tag, -1), 0);
    // The scan moves the mark past the area's highest message.
    EXPECT_EQ(run.hwm.value, c.mode == kModeTossScan ? 5 : c.mark);
    if (c.line.empty()) {
      // No line does not mean an unchanged mark: the toss and scan run with verbose off also ends
      // at 5.
      EXPECT_EQ(host.console().find("Scanning"), std::string::npos);
    } else {
      EXPECT_EQ(host.console().rfind(c.line, 0), 0u) << host.console();
    }
    run.hwm.loaded = false;  // the scan is not under test: keep 1.MSG as written
    run.keptMarks = {};      // and read it again, as the next run would
  }
}

// The mark of the area that was current is stored in its own directory, also
// when the next tag names no area and the bad-message directory takes over.
// Leaving the area keeps the moved mark in memory; the next save writes it.
TEST_F(ActivateAreaTest, UnknownTagStoresThePreviousMarkInItsOwnArea) {
  dir.makeDir("A");
  writeMark("A", 3);
  readAreas("Origin\nC:\\A A 1:2/3\n");
  ASSERT_EQ(ActivateArea(run, "A", -1), 0);
  ASSERT_EQ(run.hwm.value, 3);
  run.hwm.value = 9;

  EXPECT_EQ(ActivateArea(run, "UNKNOWN", -1), 1);
  // The file still holds 3, as leaving the area put the 9 aside in memory.
  EXPECT_EQ(markIn("A"), 3);
  SaveHighWaterMark(run);
  EXPECT_EQ(markIn("A"), 9);
  // The mark of A must not end up in the directory that took over.
  EXPECT_FALSE(dir.exists("BAD/1.MSG"));

  // Coming back reads the kept mark, not the disk.
  writeMark("A", 4);
  ASSERT_EQ(ActivateArea(run, "A", -1), 0);
  EXPECT_EQ(run.hwm.value, 9);
}

}  // namespace
// A moved mark whose area has no 1.MSG yet is written when the area leaves:
// making the file may need room that a full disk takes later. A 1.MSG that
// exists is overwritten in place at the next save.
TEST_F(ActivateAreaTest, LeavingAnAreaMakesAMissing1MsgAtOnceAndKeepsAnExistingOne) {
  for (const char* d : {"NEW", "OLD"}) dir.makeDir(d);
  writeMark("OLD", 3);
  readAreas("Origin\nC:\\NEW NEW 1:2/3\nC:\\OLD OLD 1:2/3\n");
  // Activating OLD is what leaves NEW, so NEW gets its 1.MSG in the second round. OLD itself is
  // left by the activation after the loop.
  for (const char* tag : {"NEW", "OLD"}) {
    ASSERT_EQ(ActivateArea(run, tag, -1), 0);
    run.hwm.value = 7;
  }
  ASSERT_EQ(ActivateArea(run, "NEW", -1), 0);
  EXPECT_EQ(markIn("NEW"), 7);
  EXPECT_EQ(markIn("OLD"), 3);
  SaveHighWaterMark(run);
  EXPECT_EQ(markIn("OLD"), 7);
}

// A full disk in a SCAN-only run leaves the current area's mark unsaved, but
// the marks of the areas scanned before are on disk, as when each was
// written on leaving its area.
TEST_F(ActivateAreaTest, FullDiskInAScanKeepsTheMarksOfTheAreasLeft) {
  for (const char* d : {"ONE", "TWO"}) {
    dir.makeDir(d);
    writeMark(d, 3);
  }
  readAreas("Origin\nC:\\ONE ONE 1:2/3\nC:\\TWO TWO 1:2/3\n");
  run.opt.runMode = kModeScan;
  // EXPECT_EXIT runs the block in a child process. Its run state is lost with it, but the files it
  // wrote remain, so the marks can be read here afterwards. Activating TWO left ONE with mark 9;
  // TWO is still current at the exit and keeps 3 on disk.
  EXPECT_EXIT(
      {
        for (const char* tag : {"ONE", "TWO"}) {
          ActivateArea(run, tag, -1);
          run.hwm.value = 9;
        }
        DiskFullExit(run);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(markIn("ONE"), 9);
  EXPECT_EQ(markIn("TWO"), 3);
}

}  // namespace ek
