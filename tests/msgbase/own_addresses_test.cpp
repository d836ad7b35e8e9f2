/*
 * Checks how addresses are matched against the system's own ones and against an area's links, and
 * which own address is used towards a zone. Two configuration switches, checkZones and
 * normalizeZone, change the answers, so each case runs with its switch off and then on.
 */
#include "msgbase/own_addresses.h"

#include <gtest/gtest.h>

#include "run/run_state.h"
#include "support/fault_host.h"

namespace ek {
namespace {

class OwnAddresses : public ::testing::Test {
 protected:
  OwnAddresses() {
    run.cfg.mainAddress = {1, 100, 1, 0};
    // The main address is also the first AKA, and zone 2 appears twice so that the choice between
    // two candidates can be tested.
    run.cfg.akas = {run.cfg.mainAddress, {2, 200, 2, 0}, {3, 300, 3, 0}, {2, 250, 5, 0}};
  }
  FaultHost host;
  RunState run{host};
};

// With checkZones on, zone, net and node must all come from the same address: 2:100/1 fails
// although zone 2 and 100/1 are both ours. Zone 0 is no wildcard then either.
TEST_F(OwnAddresses, IsOurAddressComparesZonesOnlyUnderCheckZones) {
  struct Case {
    int16_t zone, net, node;
    bool plain, checkZones;
  };
  const Case cases[] = {
      {1, 100, 1, true, true},    // main address
      {3, 300, 3, true, true},    // an AKA
      {9, 100, 1, true, false},   // other zone
      {1, 100, 2, false, false},  // other node
      {2, 100, 1, true, false},   // net/node of main, zone of an AKA
      {0, 250, 5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << ":" << c.net << "/" << c.node);
    run.cfg.checkZones = false;
    EXPECT_EQ(IsOurAddress(run.cfg, c.zone, c.net, c.node), c.plain);
    run.cfg.checkZones = true;
    EXPECT_EQ(IsOurAddress(run.cfg, c.zone, c.net, c.node), c.checkZones);
  }
}

TEST_F(OwnAddresses, IsAreaLinkWalksToTheEndMarkAndIgnoresZones) {
  run.areas.current.links = {{1, 10, 1, 0}, {2, 20, 2, 0}, {kNoAddress, 0, 0, 0}, {1, 30, 3, 0}};
  EXPECT_TRUE(IsAreaLink(run.areas.current.links, 1, 10, 1));
  EXPECT_TRUE(IsAreaLink(run.areas.current.links, 5, 20, 2));
  EXPECT_FALSE(IsAreaLink(run.areas.current.links, 1, 10, 2));
  EXPECT_FALSE(IsAreaLink(run.areas.current.links, 1, 30, 3));  // after the end mark
  // An empty list has no end mark, so the walk must also stop at the end of the list.
  run.areas.current.links.clear();
  EXPECT_FALSE(IsAreaLink(run.areas.current.links, 1, 10, 1));
}

// With normalizeZone off, the main address is returned whatever the zone. With it on, the first
// AKA in that zone wins, 2:200/2 ahead of 2:250/5, and a zone without one falls back to the main
// address.
TEST_F(OwnAddresses, OurAddressForZoneUnderNormalizeZone) {
  struct Case {
    int16_t zone;
    NetAddress plain, normalized;
  };
  const Case cases[] = {
      {1, {1, 100, 1, 0}, {1, 100, 1, 0}},
      {2, {1, 100, 1, 0}, {2, 200, 2, 0}},  // first of two in zone 2
      {3, {1, 100, 1, 0}, {3, 300, 3, 0}},
      {7, {1, 100, 1, 0}, {1, 100, 1, 0}},  // none in zone 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    run.cfg.normalizeZone = false;
    EXPECT_EQ(OurAddressForZone(run.cfg, c.zone), c.plain);
    run.cfg.normalizeZone = true;
    EXPECT_EQ(OurAddressForZone(run.cfg, c.zone), c.normalized);
  }
}

}  // namespace
}  // namespace ek
