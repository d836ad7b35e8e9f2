#include "outbound/unique_packet_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "run/run_state.h"
#include "support/fault_host.h"

namespace ek {
namespace {

constexpr int64_t kSecond = 0x12345678;

TEST(UniquePacketName, TheClockIn256thsOfASecondInEightHexDigits) {
  FaultHost host;
  host.setSeconds(kSecond);
  RunState run(host);
  const std::string name = UniquePacketName(run);
  // The top eight bits of the seconds are lost, the low eight are 1/256 s.
  EXPECT_EQ(name, "34567800.PKT");
}

TEST(UniquePacketName, NamesDifferWithinARunAndAcrossRunsInTheSameSecond) {
  FaultHost host;
  host.setSeconds(kSecond);  // both runs start in the same second
  std::set<std::string> names;
  for (int runs = 0; runs < 2; ++runs) {
    RunState run(host);
    for (int i = 0; i < 300; ++i) {
      const std::string name = UniquePacketName(run);
      EXPECT_TRUE(names.insert(name).second) << "run " << runs << " repeats " << name;
    }
  }
  EXPECT_EQ(names.size(), 600u);
}

TEST(UniquePacketName, ALaterRunOnTheRealClockStartsAboveAnEarlierOne) {
  FaultHost host;
  std::string last;
  {
    RunState first(host);
    for (int i = 0; i < 5; ++i) last = UniquePacketName(first);
  }
  RunState second(host);
  const std::string next = UniquePacketName(second);
  EXPECT_GT(next, last);  // same width of lowercase hex: text order is number order
}

}  // namespace
}  // namespace ek
