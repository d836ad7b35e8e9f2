/*
 * Runs the CHANGE, LEAVE and UNLEAVE verbs on packets and flow files in the outbound directory and
 * compares the resulting names, contents and console text. CHANGE moves files from one flavour to
 * another, LEAVE renames them out of the way and UNLEAVE names them back. The tests carry the
 * directory from one verb to the next, so later expectations build on earlier commands.
 */
#include "outbound/change_leave.h"

#include <gtest/gtest.h>

#include "outbound/routing_fixture.h"

namespace ek {
namespace {

class ChangeLeave : public RoutingTest {};

TEST_F(ChangeLeave, ChangeMovesPacketsAndFlowFilesMergingIntoExistingOnes) {
  dir.writeFile("Out/00690006.CUT", Packet('c', "C1"));
  dir.writeFile("Out/00690006.HUT", Packet('h', "H1"));
  dir.writeFile("Out/00690006.CLO", "/c\n");
  dir.writeFile("Out/00690007.CLO", "/d\n");
  dir.writeFile("Out/00690008.CUT", Packet('b', "B1"));
  busy(1, 105, 8);
  RunChange(run, Command("change crash hold 1:105/all"));
  // Node 6 had a hold packet, so its crash packet was merged into it. The flow files of 6 and 7
  // were renamed, and busy node 8 kept its crash packet.
  EXPECT_EQ(names(), "00690006.HLO 00690006.HUT 00690007.HLO 00690008.CUT");
  // The message that was in the target comes first and the moved one after it.
  EXPECT_EQ(dir.readFile("Out/00690006.HUT"), Packet('h', "H1C1"));
  // 51 characters are exactly the first message, so what follows it is not compared.
  EXPECT_EQ(host.console().substr(0, 51), "CHANGE: C:\\Out\\00690006.CLO -=> C:\\Out\\00690006.HLO");

  dir.writeFile("Out/00690009.OUT", Packet('n', "N1"));
  dir.writeFile("Out/00690009.FLO", "/n\n");
  // The bare 9 is taken as a node of net 105, the 0069 in the file names. Normal packets are named
  // .OUT and normal flow files .FLO, and both become C names.
  RunChange(run, Command("change normal crash 9"));
  EXPECT_EQ(dir.readFile("Out/00690009.CUT"), Packet('n', "N1"));
  EXPECT_EQ(dir.readFile("Out/00690009.CLO"), "/n\n");
}

TEST_F(ChangeLeave, LeaveAndUnleaveRoundTrip) {
  dir.writeFile("Out/00690006.OUT", Packet('n', "N1"));
  dir.writeFile("Out/00690006.CLO", "/c\n");
  RunLeave(run, Command("leave 1:105/6"));
  // The new extension is N with the first and last letters of the old one: CLO gives NCO and OUT
  // gives NOT. That is enough for UNLEAVE to restore the name.
  EXPECT_EQ(names(), "00690006.NCO 00690006.NOT");
  // The address is printed once per renamed file, hence twice for one node.
  EXPECT_EQ(host.console(), "LEAVE: 1:105/6 1:105/6 \n");
  host.clearConsole();
  RunLeave(run, Command("leave 1:105/6"));
  EXPECT_EQ(host.console(), "LEAVE: (Nothing to leave)\n");
  host.clearConsole();
  RunUnleave(run, Command("unleave 1:105/all"));
  EXPECT_EQ(names(), "00690006.CLO 00690006.OUT");
  EXPECT_EQ(dir.readFile("Out/00690006.OUT"), Packet('n', "N1"));
  EXPECT_EQ(host.console(), "UNLEAVE: 1:105/6 1:105/6 \n");
  host.clearConsole();
  RunUnleave(run, Command("unleave 1:105/all"));
  EXPECT_EQ(host.console(), "UNLEAVE: (Nothing to unleave)\n");
}

TEST_F(ChangeLeave, QuietRunsPrintNothing) {
  run.log.verbose = false;
  dir.writeFile("Out/00690006.OUT", Packet('n', "N1"));
  RunLeave(run, Command("leave 1:105/6"));
  // The packet is already .NOT, so CHANGE finds no normal packet to move and the name stays.
  RunChange(run, Command("change normal hold 1:105/6"));
  EXPECT_EQ(host.console(), "");
  EXPECT_EQ(names(), "00690006.NOT");
}

}  // namespace
}  // namespace ek
