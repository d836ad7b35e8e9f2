/*
 * Checks, on a scratch directory mapped as drive C, that raising creates an empty flag file, that
 * lowering removes it, and that both do nothing when no flags directory is set.
 */
#include "netmail/inbound_flag.h"

#include <gtest/gtest.h>

#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

class InboundFlagTest : public ::testing::Test {
 protected:
  InboundFlagTest() { host.mapDrive('C', dir.path()); }

  ScratchDir dir;
  FaultHost host;
  RunState run{host};
};

TEST_F(InboundFlagTest, RaisedEmptyAndLowered) {
  dir.makeDir("Flags");
  run.cfg.flagsDir = "C:\\FLAGS";
  dir.writeFile("Flags/INMAIL.$$$", "left by a crash");
  // The leftover holds text and the file read back is empty, so raising must truncate an existing
  // flag, not just find it there.
  RaiseInboundFlag(run);
  EXPECT_EQ(dir.listNames("Flags"), std::vector<std::string>{"INMAIL.$$$"});
  EXPECT_EQ(dir.readFile("Flags/INMAIL.$$$"), "");
  LowerInboundFlag(run);
  EXPECT_TRUE(dir.listNames("Flags").empty());
  LowerInboundFlag(run);  // a missing flag is no error
  EXPECT_EQ(host.console(), "");
}

TEST_F(InboundFlagTest, NothingWithoutAFlagsDirectory) {
  RaiseInboundFlag(run);
  LowerInboundFlag(run);
  EXPECT_TRUE(dir.listNames().empty());
  EXPECT_EQ(host.console(), "");
}

TEST_F(InboundFlagTest, FlagThatCannotBeCreated) {
  // No such directory was made, so the creation fails; the call reports it and returns.
  run.cfg.flagsDir = "C:\\Gone";
  RaiseInboundFlag(run);
  EXPECT_EQ(host.console(), "Unable to create 'C:\\Gone\\INMAIL.$$$'\n");
  EXPECT_TRUE(dir.listNames().empty());
}

}  // namespace
}  // namespace ek
