// The sample node of the README, run as the README's first command runs it:
// TOSS SCAN PACK on a copy, drive C: mapped to the copy.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ek_runner.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

TEST(SampleNode, TossScanPackTossesItsPacketsAndBundle) {
  ScratchDir dir;
  std::filesystem::copy(std::string(EK_SOURCE_DIR) + "/examples/node", dir.path(),
                        std::filesystem::copy_options::recursive);
  ek_test::EkResult r = ek_test::RunEk({"TOSS", "SCAN", "PACK"}, dir.path(), {{"EK_DRIVE_C", dir.path()}});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.listNames("Inbound"), std::vector<std::string>{".keep"});
  // NET_DEV: two new, one duplicate; SYSOPS: one from a packet, one from the bundle.
  const std::string log = dir.readFile("Ek.Log");
  EXPECT_NE(log.find("    + ECHO: NET_DEV ....................... 0002  (Sent=000000)\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("  (Dupes=0001)\r\n"), std::string::npos);
  EXPECT_NE(log.find("& Unpacking 'C:\\Inbound\\0000000A.SU0' from 250/20; "), std::string::npos);
  EXPECT_TRUE(dir.exists("Echo/Sysops/3.Msg"));
  EXPECT_TRUE(dir.exists("Mail/Netmail/2.Msg"));
}

}  // namespace
}  // namespace ek
