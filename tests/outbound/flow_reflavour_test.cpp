/*
 * Checks ReflavourFlowFile, which turns a normal flow file into one of another flavour, by a
 * rename when the target name is free and otherwise by appending its lines to the target. The
 * tests look at both files afterwards, because lines must not get lost when the append is refused
 * or fails.
 */
#include "outbound/flow_reflavour.h"

#include <gtest/gtest.h>

#include "outbound/routing_fixture.h"

namespace ek {
namespace {

class Reflavour : public RoutingTest {};

TEST_F(Reflavour, RenamesWhenTheTargetIsFree) {
  dir.writeFile("Out/00690006.FLO", "/a\n");
  ReflavourFlowFile(run, "C:\\Out\\00690006.FLO", 'C');
  EXPECT_EQ(names(), "00690006.CLO");
  EXPECT_EQ(dir.readFile("Out/00690006.CLO"), "/a\n");
}

struct AppendCase {
  std::string target;
  std::string normal;
  std::string expected;
};

TEST_F(Reflavour, AppendsTheLinesOntoAnExistingTarget) {
  // The length 8 keeps "junk" in the string, past the NUL. Where two closing Ctrl-Z are dropped,
  // the bare "/a" gets a line end. A target that ends in Ctrl-Z keeps it, and a line end is put
  // after it.
  const AppendCase cases[] = {
      {"#/b\r\n", "/a\n^/c\n", "#/b\r\n/a\n^/c\n"},
      // Text up to a NUL byte; a closing Ctrl-Z is not carried over.
      {"#/b\n", std::string("/a\n\0junk", 8), "#/b\n/a\n"},
      {"#/b\n", "/a\r\n\x1a", "#/b\n/a\r\n"},
      {"#/b\n", "/a\x1a\x1a", "#/b\n/a\n"},
      // A Ctrl-Z inside the text is a character of a line.
      {"#/b\n", "/a\x1a/z\n", "#/b\n/a\x1a/z\n"},
      // The target's last line keeps its end.
      {"#/b", "/a\n", "#/b\n/a\n"},
      {"#/b\n\x1a", "/a\n", "#/b\n\x1a\n/a\n"},
      {"#/b\n", "", "#/b\n"},
  };
  for (const AppendCase& c : cases) {
    dir.writeFile("Out/00690006.CLO", c.target);
    dir.writeFile("Out/00690006.FLO", c.normal);
    ReflavourFlowFile(run, "C:\\Out\\00690006.FLO", 'C');
    EXPECT_EQ(dir.readFile("Out/00690006.CLO"), c.expected) << c.normal;
    // The source goes away even when it was empty and added nothing.
    EXPECT_FALSE(dir.exists("Out/00690006.FLO")) << c.normal;
  }
}

TEST_F(Reflavour, ALongNormalFlowFileStays) {
  // With 4096 bytes the file is not taken over at all: no part of it reaches the target, and it
  // stays under its normal name.
  std::string longer(4096, 'x');
  dir.writeFile("Out/00690006.CLO", "#/b\n");
  dir.writeFile("Out/00690006.FLO", longer);
  ReflavourFlowFile(run, "C:\\Out\\00690006.FLO", 'C');
  EXPECT_EQ(dir.readFile("Out/00690006.FLO"), longer);
  EXPECT_EQ(dir.readFile("Out/00690006.CLO"), "#/b\n");
}

TEST_F(Reflavour, AFailedAppendKeepsTheNormalFlowFile) {
  dir.writeFile("Out/00690006.CLO", "#/b\n");
  dir.writeFile("Out/00690006.FLO", "/a\n");
  // The target cannot be opened. The source may be removed only after its lines are in the target,
  // so it must still be there, and the log names the target by its DOS path.
  host.failCreate("00690006.CLO");
  ReflavourFlowFile(run, "C:\\Out\\00690006.FLO", 'C');
  EXPECT_EQ(dir.readFile("Out/00690006.FLO"), "/a\n");
  EXPECT_NE(logText().find("!Error: Can't open 'C:\\Out\\00690006.CLO'"), std::string::npos);
}

}  // namespace
}  // namespace ek
