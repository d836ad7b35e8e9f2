/*
 * Runs RunHostroute over packets written into a scratch outbound and compares the file names, the
 * merged bytes and the console lines. Packets for single nodes are expected to move into node 0 of
 * their net, while those held back by a rule stay under their own names.
 */
#include "outbound/hostroute.h"

#include <gtest/gtest.h>

#include "outbound/busy_nodes.h"
#include "outbound/routing_fixture.h"

namespace ek {
namespace {

class Hostroute : public RoutingTest {};

TEST_F(Hostroute, NodePacketsGoIntoTheHostPacket) {
  run.cfg.akas.push_back(NetAddress{1, 105, 9, 0});
  run.routing.hostRouteExclusions = {{1, 107}};
  // Names are net and node in hexadecimal: 00690006.OUT is for 105/6, and 00690000.OUT for its
  // host 105/0.
  dir.writeFile("Out/00690000.OUT", Packet('h', "H0"));
  dir.writeFile("Out/00690006.OUT", Packet('a', "M6"));
  dir.writeFile("Out/00690009.OUT", Packet('o', "O9"));  // to our own AKA
  dir.writeFile("Out/00630001.OUT", Packet('l', "L1"));  // net 99
  dir.writeFile("Out/006b0001.OUT", Packet('e', "E1"));  // excluded net 107
  dir.writeFile("Out/006c0001.OUT", Packet('b', "B1"));  // busy
  dir.writeFile("Out/006d0002.OUT", Packet('n', "N2"));  // no host packet yet
  busy(1, 108, 1);
  ASSERT_TRUE(IsNodeBusy(run, 1, 108, 1));
  // The console is compared whole below, so anything printed before the run has to go first.
  host.clearConsole();
  RunHostroute(run);
  EXPECT_EQ(names(), "00630001.OUT 00690000.OUT 00690009.OUT 006b0001.OUT 006c0001.OUT 006d0000.OUT");
  EXPECT_EQ(dir.readFile("Out/00690000.OUT"), Packet('h', "H0M6"));
  EXPECT_EQ(dir.readFile("Out/006d0000.OUT"), Packet('n', "N2"));
  EXPECT_EQ(host.console(), "HOSTROUTE: 1:105/6 -> 1:105\nHOSTROUTE: 1:109/2 -> 1:109\n");
}

TEST_F(Hostroute, SizeLimitAndZoneDirectories) {
  // The one-letter packets below fit into 61 bytes, the one holding M6M6 does not.
  run.routing.hostRouteSizeLimit = 61;
  run.log.verbose = false;  // the hostroute lines show anyway
  dir.writeFile("Out/00690006.OUT", Packet('a', "M6M6"));
  dir.writeFile("Out.002/00fa0003.OUT", Packet('z', "Z"));
  dir.writeFile("Out.003/00fa0004.OUT", Packet('y', "Y"));
  RunHostroute(run);
  EXPECT_EQ(names(), "00690006.OUT");
  EXPECT_EQ(names("Out.002"), "00fa0000.OUT");
  EXPECT_EQ(names("Out.003"), "00fa0000.OUT");
  EXPECT_EQ(host.console(),
            "HOSTROUTE: 1:105/6 -> Size over 61 bytes, not routing.\n"
            "HOSTROUTE: 3:250/4 -> 3:250\nHOSTROUTE: 2:250/3 -> 2:250\n");
}

}  // namespace
}  // namespace ek
