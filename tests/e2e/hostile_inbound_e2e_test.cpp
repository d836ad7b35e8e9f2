// Inbound files and settings from outside, end to end: links, odd file
// kinds and names in the inbound, bundles that carry more than packets,
// names and numbers that run out, a drive letter nobody mapped.
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/toss_node.h"

namespace ek {
namespace {

using namespace e2e;

// A status log on a drive without EK_DRIVE_Z is no file at the host root.
TEST_F(TossNode, UnmappedDriveIsNoDirectory) {
  const std::string probe = "ek-unmapped-" + std::to_string(::getpid()) + ".log";
  dir.writeFile("Ek.Cfg", "status_log Z:\\" + probe + "\n" + dir.readFile("Ek.Cfg").substr(18));
  packet("00000001.PKT", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "one")).bytes(), 5);
  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(::access(("/" + probe).c_str(), F_OK), 0);
  EXPECT_TRUE(Contains(r.out, "Drive Z: names no directory: set EK_DRIVE_Z to the directory it stands for\n"))
      << r.out;
  EXPECT_EQ(subjects("Echo/Net_Dev"), std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace ek
