/*
 * Runs the loading of a whole areas file and checks what it leaves in the run: origin text, area
 * table, destination list and open file. The table is checked through the stored positions, by
 * reading each line again and comparing its tag's CRC. The other tests go to the limits on areas
 * and nodes and to the problems that end the program.
 */
#include <gtest/gtest.h>

#include "driver/load_files.h"
#include "config/areas_line.h"
#include "config/areas_test_fixture.h"
#include "base/tag_crc.h"

namespace ek {
namespace {

using ::testing::ExitedWithCode;

class AreasReaderTest : public AreasTest {
 protected:
  // The tag of each stored area, read back from its stored position.
  std::vector<std::string> storedTags() {
    std::vector<std::string> tags;
    for (const AreaEntry& entry : run.areas.table) {
      std::string line;
      AreaLineFields fields;
      // EXPECT is used because ASSERT macros cannot stand in a function that returns a value.
      EXPECT_TRUE(ReadAreaLineAt(*run.areas.file, entry.position, line));
      EXPECT_TRUE(ParseAreaLine(line, fields)) << line;
      EXPECT_EQ(entry.tagCrc, TagCrc16(fields.tag));
      tags.push_back(fields.tag);
    }
    return tags;
  }
};

TEST_F(AreasReaderTest, ReadsAreasOriginAndDestinations) {
  // The 1:9/x addresses stand only in refused lines or behind a comment sign, so one of them among
  // the destinations shows a misread line.
  writeAreas(std::string(70, 'O') + "!The Sysop\r\n"
             "; C:\\Commented COMMENTED 1:9/1\r\n"
             "% C:\\Percent PERCENT 1:9/2\r\n"
             "- C:\\Dash DASH 1:9/3\r\n"
             "\r\n"
             "C:\\Fido\\One ONE 1:2/3 4 ; 1:9/4\r\n"
             "   # C:\\Fido\\Pass PASS 1:2/4 5:6/7\r\n"
             "C:\\NoTag\r\n"
             "C:\\Fido\\Two TWO%1:9/5\r\n"
             "\tC:\\Fido\\Tabs TABS 1:2/8\t9\n"
             "C:\\Fido\\Last LAST");
  run.log.verbose = false;
  LoadAreasFile(run);

  EXPECT_EQ(run.areas.originText, std::string(60, 'O'));
  EXPECT_EQ(storedTags(), (std::vector<std::string>{"ONE", "PASS", "TWO", "TABS", "LAST"}));
  // Each line's addresses from the last to the first, first appearance kept.
  EXPECT_EQ(run.areas.destinations, (NodeList{{1, 2, 4, 0}, {1, 2, 3, 0}, {5, 6, 7, 0},
                                             {1, 2, 9, 0}, {1, 2, 8, 0}}));
  EXPECT_EQ(run.areas.destinationMask, std::vector<uint8_t>(5, 0));
  EXPECT_TRUE(run.areas.file);
  EXPECT_EQ(host.console(), "Parsing EchoMail control file 'C:\\Areas.Bbs'...\n");
}

TEST_F(AreasReaderTest, StopsAtTheAreaLimitWithAWarning) {
  // A file that exactly fills the table gives no warning; one area more is dropped and does.
  for (size_t extra : {0u, 1u}) {
    SCOPED_TRACE(extra);
    std::string text = "Origin\n";
    // The i % 50 keeps the file to 50 different nodes, so the node limit does not interfere.
    for (size_t i = 0; i < kMaxAreas + extra; ++i) text += "C:\\A" + std::to_string(i) + " A" + std::to_string(i) + " 1:2/" + std::to_string(i % 50) + "\n";
    writeAreas(text);
    host.clearConsole();
    LoadAreasFile(run);
    ASSERT_EQ(run.areas.table.size(), kMaxAreas);
    EXPECT_EQ(storedTags().back(), "A511");
    bool warned = host.console().find("Warning: Maximum areas reached\n") != std::string::npos;
    EXPECT_EQ(warned, extra == 1);
  }
}

std::string AreasWithNodes(int count) {
  std::string text = "Origin\n";
  // Each line has its own net, from 100 up, so no address repeats. Even 512 lines do not exceed
  // the area limit, which leaves the node count as the only thing to fail.
  for (int i = 0; i < count; ++i) text += "C:\\A" + std::to_string(i / 100) + " A" + std::to_string(i / 100) + " 1:" + std::to_string(100 + i) + "/1\n";
  return text;
}

TEST_F(AreasReaderTest, HoldsUpTo511Nodes) {
  writeAreas(AreasWithNodes(511));
  LoadAreasFile(run);
  EXPECT_EQ(run.areas.destinations.size(), 511u);
  EXPECT_EQ(run.areas.destinationMask.size(), 511u);
}

TEST_F(AreasReaderTest, FatalProblemsEndWithCode2) {
  // No areas file has been written yet. The call runs in a child process, so its exit does not end
  // the test.
  EXPECT_EXIT(LoadAreasFile(run), ExitedWithCode(2), "Error: Can't find  'C:\\\\Areas\\.Bbs'");
  // The child's memory is gone, so the message must have reached the log file before the exit.
  EXPECT_NE(logText().find("!Error: Can't find  'C:\\Areas.Bbs'\r\n"), std::string::npos);

  writeAreas(AreasWithNodes(512));
  EXPECT_EXIT(LoadAreasFile(run), ExitedWithCode(2), "Error: Too many nodes in EchoMail control file\\.\n");

  // Both areas are valid, but their only addresses stand behind ";", so no destination is left.
  writeAreas("Origin\n; C:\\X X 1:2/3\nC:\\A A\n#C:\\B B ; 1:2/3\n");
  EXPECT_EXIT(LoadAreasFile(run), ExitedWithCode(2),
              "Problems allocating memory for areas file\\.\n"
              "The program needs at least one area with at least one address\\.\n");
}

}  // namespace
}  // namespace ek
