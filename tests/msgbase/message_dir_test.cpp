/*
 * Checks how message numbers are derived from the file names in an area directory.
 * NextMessageNumber yields the highest number plus one and deletes empty message files on its way,
 * while ListMessageNumbers collects the numbers up to a capacity and warns about oversized files.
 * Both work on real files in the scratch directory that the fixture maps as drive C.
 */
#include "msgbase/message_dir.h"

#include <algorithm>

#include "msgbase_fixture.h"

namespace ek {
namespace {

using MessageDir = MsgBaseTest;

// Lets a test compare the numbers found without relying on the order in which the directory lists
// them.
std::vector<uint16_t> Sorted(std::vector<uint16_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(MessageDir, EmptyDirectoryGivesOneAndNoNumbers) {
  EXPECT_EQ(NextMessageNumber(run.host, "C:\\AREA"), 1);
  EXPECT_TRUE(ListMessageNumbers(run.host, run.log, "C:\\AREA", 100).empty());
  EXPECT_EQ(NextMessageNumber(run.host, "C:\\MISSING"), 1);
}

TEST_F(MessageDir, NextNumberDeletesEmptyDigitFilesAndIgnoresOthers) {
  dir.writeFile("AREA/2.MSG", "two");
  dir.writeFile("AREA/10.Msg", "ten");
  dir.writeFile("AREA/11.MSG", "");      // empty: deleted
  dir.writeFile("AREA/ABC.MSG", "");     // not a message file: kept
  dir.writeFile("AREA/99.TXT", "other"); // another extension
  dir.writeFile("AREA/70000.MSG", "x");  // no 16-bit message number
  // 10 is the highest number left once 11.MSG is gone, so 11 is free again. 70000 does not fit 16
  // bits and must not count, not even cut down to 4464.
  EXPECT_EQ(NextMessageNumber(run.host, "C:\\AREA"), 11);
  EXPECT_FALSE(dir.exists("AREA/11.MSG"));
  EXPECT_TRUE(dir.exists("AREA/ABC.MSG"));
  EXPECT_TRUE(dir.exists("AREA/2.MSG"));
  EXPECT_EQ(Sorted(ListMessageNumbers(run.host, run.log, "C:\\AREA", 100)), (std::vector<uint16_t>{2, 10}));
}

// Read as signed 16-bit, 40000 would be -25536 and 2 would be the highest, so the next number
// would come out as 3.
TEST_F(MessageDir, NumbersAbove32767AreUnsigned) {
  dir.writeFile("AREA/2.MSG", "two");
  dir.writeFile("AREA/40000.MSG", "big number");
  EXPECT_EQ(NextMessageNumber(run.host, "C:\\AREA"), 40001);
  EXPECT_EQ(Sorted(ListMessageNumbers(run.host, run.log, "C:\\AREA", 100)),
            (std::vector<uint16_t>{2, 40000}));
  EXPECT_EQ(MessageFileName(PathForm::kDos, "C:\\AREA", 40000), "C:\\AREA\\40000.Msg");
  // The file was created as .MSG and is looked up as .Msg, so the host has to match names without
  // regard to case.
  EXPECT_TRUE(host.exists(MessageFileName(PathForm::kDos, "C:\\AREA", 40000)));
}

TEST_F(MessageDir, ListLeavesOutFilesAbove16384BytesWithAWarning) {
  // Exactly 16384 bytes is still listed; one byte more is left out.
  dir.writeFile("AREA/3.MSG", std::string(16384, 'a'));
  dir.writeFile("AREA/40001.MSG", std::string(16385, 'b'));
  EXPECT_EQ(ListMessageNumbers(run.host, run.log, "C:\\AREA", 100), (std::vector<uint16_t>{3}));
  EXPECT_EQ(logText(), "!Warning: C:\\AREA\\40001.Msg is too big\r\n");
  EXPECT_EQ(host.console(), "Warning: C:\\AREA\\40001.Msg is too big\n");
  // Too big is still a message number: the next number goes above it.
  EXPECT_EQ(NextMessageNumber(run.host, "C:\\AREA"), 40002);
}

TEST_F(MessageDir, ListStopsAtCapacity) {
  for (const char* name : {"AREA/2.MSG", "AREA/3.MSG", "AREA/4.MSG"}) dir.writeFile(name, "m");
  std::vector<uint16_t> two = ListMessageNumbers(run.host, run.log, "C:\\AREA", 2);
  // Just the count is checked, since which two of the three come first depends on the directory
  // order.
  EXPECT_EQ(two.size(), 2u);
  EXPECT_TRUE(ListMessageNumbers(run.host, run.log, "C:\\AREA", 0).empty());
}

}  // namespace
}  // namespace ek
