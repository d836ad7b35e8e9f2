/*
 * Checks how MergeOutboundFile joins one outbound file onto another and what is left on disk when
 * it can't. Packets are joined inside their header and end mark, flow files line by line, and a
 * merge that worked removes its source. A failed copy returns false with both files as before,
 * while a file that can't be opened ends the process with code 2.
 */
#include "outbound/merge_outbound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outbound/outbound_fixture.h"

namespace ek {
namespace {

// A 58-byte header filled with one byte, so that the test can tell whose it is.
std::string Header(char fill) { return std::string(58, fill); }
// The length is given because a string built from a bare literal would stop at the first null byte
// and come out empty.
const std::string kEnd("\0\0", 2);

class Merge : public OutboundTest {};

TEST_F(Merge, AMissingTargetIsARename) {
  const std::string packet = Header('s') + "M1" + kEnd;
  dir.writeFile("OUT/00fa0002.OUT", packet);
  EXPECT_TRUE(MergeOutboundFile(run, "C:\\OUT\\00fa0002.OUT", "C:\\OUT\\00fa0002.NOT"));
  EXPECT_EQ(dir.readFile("OUT/00fa0002.NOT"), packet);
  EXPECT_FALSE(dir.exists("OUT/00fa0002.OUT"));
}

TEST_F(Merge, PacketOntoPacketKeepsOneHeaderAndOneEndMark) {
  dir.writeFile("OUT/00fa0002.CUT", Header('s') + std::string("M3\0M4\0", 6) + kEnd);
  dir.writeFile("OUT/00fa0002.OUT", Header('t') + std::string("M1\0M2\0", 6) + kEnd);
  EXPECT_TRUE(MergeOutboundFile(run, "C:\\OUT\\00fa0002.CUT", "C:\\OUT\\00fa0002.OUT"));
  // The source loses its 58-byte header and the target's old end mark is written over: two packets
  // of 66 bytes become 58 + 12 + 2 = 72, not 132.
  EXPECT_EQ(dir.readFile("OUT/00fa0002.OUT"),
            Header('t') + std::string("M1\0M2\0M3\0M4\0", 12) + kEnd);
  EXPECT_FALSE(dir.exists("OUT/00fa0002.CUT"));
}

// An empty target has no header to keep, so dropping the source's header here would leave messages
// that no reader could find.
TEST_F(Merge, OntoAnEmptyPacketTheSourceComesWholeWithItsHeader) {
  const std::string packet = Header('s') + "M1" + kEnd;
  dir.writeFile("OUT/00fa0002.CUT", packet);
  dir.writeFile("OUT/00fa0002.OUT", "");
  EXPECT_TRUE(MergeOutboundFile(run, "C:\\OUT\\00fa0002.CUT", "C:\\OUT\\00fa0002.OUT"));
  EXPECT_EQ(dir.readFile("OUT/00fa0002.OUT"), packet);
}

TEST_F(Merge, FlowOntoFlowKeepsEveryLine) {
  dir.writeFile("OUT/00fa0002.HLO", "^/srv/a.pkt\n#/srv/b.su0\n");
  dir.writeFile("OUT/00fa0002.CLO", "/srv/c.zip\n");
  EXPECT_TRUE(MergeOutboundFile(run, "C:\\OUT\\00fa0002.HLO", "C:\\OUT\\00fa0002.CLO"));
  EXPECT_EQ(dir.readFile("OUT/00fa0002.CLO"), "/srv/c.zip\n^/srv/a.pkt\n#/srv/b.su0\n");
  // A held-back flow file ends in "O" too: appended whole.
  dir.writeFile("OUT/00fa0002.NCO", "/srv/d.zip\n");
  EXPECT_TRUE(MergeOutboundFile(run, "C:\\OUT\\00fa0002.NCO", "C:\\OUT\\00fa0002.CLO"));
  EXPECT_EQ(dir.readFile("OUT/00fa0002.CLO"), "/srv/c.zip\n^/srv/a.pkt\n#/srv/b.su0\n/srv/d.zip\n");
  // A last line without its line end keeps its own line.
  dir.writeFile("OUT/00fa0003.CLO", "/srv/e.zip");
  dir.writeFile("OUT/00fa0003.FLO", "/srv/f.zip\n");
  EXPECT_TRUE(MergeOutboundFile(run, "C:\\OUT\\00fa0003.FLO", "C:\\OUT\\00fa0003.CLO"));
  EXPECT_EQ(dir.readFile("OUT/00fa0003.CLO"), "/srv/e.zip\n/srv/f.zip\n");
}

// Both names mean one file on a DOS drive. Appending it to itself and then deleting the source
// would lose the mail, so the call reports success and changes nothing.
TEST_F(Merge, TheSameNameInOtherLetterCaseIsLeftAlone) {
  dir.writeFile("OUT/00fa0002.OUT", "x");
  EXPECT_TRUE(MergeOutboundFile(run, "C:\\OUT\\00fa0002.OUT", "C:\\out\\00FA0002.out"));
  const std::vector<std::string> names = dir.listNames("OUT");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(dir.readFile("OUT/" + names[0]), "x");
}

TEST_F(Merge, AFailedCopyKeepsTheSourceAndPutsTheTargetBack) {
  const std::string source = Header('s') + std::string(10000, 'm') + kEnd;
  const std::string target = Header('t') + std::string("M1\0", 3) + kEnd;
  dir.writeFile("OUT/00fa0002.CUT", source);
  dir.writeFile("OUT/00fa0002.OUT", target);
  // The source is over 10000 bytes long, so the write breaks off in the middle of its text, after
  // the target has already grown. The target must shrink back to its 63 bytes.
  host.shortWriteAfter(5000, "00fa0002.OUT");
  EXPECT_FALSE(MergeOutboundFile(run, "C:\\OUT\\00fa0002.CUT", "C:\\OUT\\00fa0002.OUT"));
  EXPECT_EQ(dir.readFile("OUT/00fa0002.CUT"), source);
  EXPECT_EQ(dir.readFile("OUT/00fa0002.OUT"), target);
}

TEST_F(Merge, ASourceThatCannotBeOpenedEndsTheRun) {
  dir.writeFile("OUT/00fa0002.OUT", "x");
  EXPECT_EXIT(MergeOutboundFile(run, "C:\\OUT\\00fa0002.CUT", "C:\\OUT\\00fa0002.OUT"),
              ::testing::ExitedWithCode(2), "Can't open .OUT file");
}

// EXPECT_EXIT runs the call in a child process, but the scratch directory is shared, so the read
// at the end shows whether the child removed the source before it stopped.
TEST_F(Merge, ATargetThatCannotBeOpenedEndsTheRunAndKeepsTheSource) {
  dir.writeFile("OUT/00fa0002.CUT", "c");
  dir.writeFile("OUT/00fa0002.OUT", "o");
  host.failOpen("00fa0002.OUT");
  EXPECT_EXIT(MergeOutboundFile(run, "C:\\OUT\\00fa0002.CUT", "C:\\OUT\\00fa0002.OUT"),
              ::testing::ExitedWithCode(2), "Can't open .OUT file");
  EXPECT_EQ(dir.readFile("OUT/00fa0002.CUT"), "c");
}

}  // namespace
}  // namespace ek
