#include "config/area_link_flags.h"

#include <gtest/gtest.h>

namespace ek {
namespace {

TEST(AreasLinkFlagsTest, KindAndIndexPerLink) {
  Config cfg;
  cfg.zoneGates = {
      {{1, 2, 4, 0}, {2, 0, 0, 0}},  // 0
      {{1, 2, 6, 0}, {1, 2, 7, 0}},  // 1: 1:2/7 is not its gate
      {{1, 2, 4, 0}, {3, 0, 0, 0}},  // 2: the same gate again
      {{1, 2, 5, 0}},                // 3
  };
  cfg.tinySeenBy = {{1, 2, 8, 0}, {1, 2, 5, 0}, {1, 2, 8, 0}};
  cfg.pointNetwork = 999;
  struct Case {
    NetAddress link;
    uint16_t flags;
  } cases[] = {
      {{1, 2, 3, 0}, 0x0202},    // ordinary
      {{1, 2, 6, 0}, 0x0104},    // zonegate line 1
      {{1, 2, 7, 0}, 0x0202},    // only the first address of a line is a gate
      {{1, 2, 4, 0}, 0x0204},    // the last matching line wins
      {{2, 2, 4, 0}, 0x0202},    // zones are compared
      {{1, 2, 5, 0}, 0x0108},    // tiny SEEN-BY beats zonegate
      {{1, 2, 8, 0}, 0x0208},    // the last tiny_seenby entry wins
      {{1, 999, 1, 0}, 0x0222},  // point network
  };
  NodeList links;
  for (const Case& c : cases) links.push_back(c.link);
  std::vector<uint16_t> flags = MakeLinkFlags(cfg, links);
  ASSERT_EQ(flags.size(), links.size());
  for (size_t i = 0; i < links.size(); ++i) EXPECT_EQ(flags[i], cases[i].flags) << i;

  // Without a point network no link is marked as in it.
  cfg.pointNetwork = 0;
  EXPECT_EQ(MakeLinkFlags(cfg, {{1, 0, 1, 0}}), std::vector<uint16_t>{0x0202});
  EXPECT_TRUE(MakeLinkFlags(cfg, {}).empty());

  // Made into the words of an earlier area: none of theirs is left.
  std::vector<uint16_t> earlier = {0x0104, 0x0108, 0x0222};
  MakeLinkFlags(cfg, {{1, 0, 1, 0}, {1, 2, 5, 0}}, earlier);
  EXPECT_EQ(earlier, (std::vector<uint16_t>{0x0202, 0x0108}));
}

}  // namespace
}  // namespace ek
