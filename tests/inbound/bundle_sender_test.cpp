/*
 * Checks how BundleSender turns a bundle's name into the sender's address, by adding the name's
 * two 16-bit hexadecimal halves to the net and node of the main address.
 */
#include "inbound/bundle_sender.h"

#include <gtest/gtest.h>

namespace ek {
namespace {

TEST(BundleSenderTest, NetAndNodeFromTheName) {
  // The base for each row: 0x000a = 10 added to node 10 gives 20.
  const NetAddress main{2, 250, 10, 0};
  struct Case {
    const char* name;
    int16_t net, node;
  };
  const std::vector<Case> cases = {
      {"0000000a.mo0", 250, 20},
      {"0000000A.TU1", 250, 20},
      {"0001fffb.we2", 251, 5},   // 16-bit differences wrap
      {"ff12000a.th0", 12, 20},   // 250 + 0xFF12 = 12 in 16 bits
      {"00000000.sa9", 250, 10},
      {"zzzzzzzz.su0", 250, 10},  // not hexadecimal: no difference
      {"000aqq01.fr0", 260, 10},
      {"12.mo0", 268, 10},
  };
  for (const Case& c : cases) {
    NetAddress sender = BundleSender(main, c.name);
    EXPECT_EQ(sender.net, c.net) << c.name;
    EXPECT_EQ(sender.node, c.node) << c.name;
  }
}

}  // namespace
}  // namespace ek
