/*
 * Checks how IsNodeBusy finds a flag file for a node, reports it on the console and records the
 * node in run.outbound.busyNodes, which IsListedBusy then consults. The list and the last report
 * live in the run, so the order of the calls within a test matters.
 */
#include "outbound/busy_nodes.h"

#include <gtest/gtest.h>

#include "outbound/outbound_fixture.h"

namespace ek {
namespace {

class BusyNodes : public OutboundTest {
 protected:
  BusyNodes() {
    dir.makeDir("FLAGS");
    run.cfg.flagsDir = "C:\\FLAGS";
  }
};

TEST_F(BusyNodes, AFlagFileMakesTheNodeBusy) {
  EXPECT_FALSE(IsNodeBusy(run, 2, 250, 2));
  // Net and node in four hex digits each, then the zone as extension: 250 is 00fa, so this is
  // 2:250/2.
  dir.writeFile("FLAGS/00fa0002.002", "");
  EXPECT_TRUE(IsNodeBusy(run, 2, 250, 2));
  EXPECT_FALSE(IsNodeBusy(run, 1, 250, 2));  // the zone is part of the name
  run.cfg.flagsDir.clear();
  EXPECT_FALSE(IsNodeBusy(run, 2, 250, 2));  // no flags directory: never busy
}

TEST_F(BusyNodes, ReportedOnceInARowAndListedOnce) {
  dir.writeFile("FLAGS/00fa0002.002", "");
  dir.writeFile("FLAGS/00fa0003.002", "");
  EXPECT_TRUE(IsNodeBusy(run, 2, 250, 2));
  EXPECT_TRUE(IsNodeBusy(run, 2, 250, 2));
  EXPECT_TRUE(IsNodeBusy(run, 2, 250, 3));
  // The second call in a row for node 2 prints nothing. After node 3 this one is reported again,
  // but the list still holds node 2 once.
  EXPECT_TRUE(IsNodeBusy(run, 2, 250, 2));
  EXPECT_EQ(host.console(),
            "Other node is doing mail with 2:250/2\n"
            "Other node is doing mail with 2:250/3\n"
            "Other node is doing mail with 2:250/2\n");
  EXPECT_EQ(run.outbound.busyNodes, (NodeList{{2, 250, 2, 0}, {2, 250, 3, 0}}));
  EXPECT_TRUE(IsListedBusy(run, 2, 250, 3));
  EXPECT_FALSE(IsListedBusy(run, 2, 250, 4));
}

TEST_F(BusyNodes, QuietRunsPrintNothingAndTheListHolds256) {
  run.log.verbose = false;
  // One node more than the list can hold. Node 257 still counts as busy, since that comes from its
  // flag file, but it is not listed.
  for (int node = 1; node <= 257; ++node) {
    dir.writeFile(Format("FLAGS/00fa%04x.002", node), "");
    EXPECT_TRUE(IsNodeBusy(run, 2, 250, static_cast<int16_t>(node)));
  }
  EXPECT_EQ(host.console(), "");
  EXPECT_EQ(run.outbound.busyNodes.size(), 256u);
  EXPECT_FALSE(IsListedBusy(run, 2, 250, 257));
}

}  // namespace
}  // namespace ek
