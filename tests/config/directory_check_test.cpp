/*
 * Checks that LogUnusableDirectories writes one warning per needed directory that can't be used
 * and returns their number. The fixture puts existing directories, missing ones and a plain file
 * into one Config, and the test runs it with different sets of needs, comparing the returned
 * count, the status log and the console.
 */
#include "config/directory_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

class DirectoryCheckTest : public ::testing::Test {
 protected:
  DirectoryCheckTest() {
    host.mapDrive('C', dir.path());
    dir.makeDir("NET");
    dir.makeDir("IN");
    dir.writeFile("OUT", "a file, not a directory");
    cfg.netmailDir = "C:\\Net";
    cfg.messageDirs = {cfg.netmailDir, "C:\\Bad"};
    cfg.inbound = {InboundDir{"C:\\In", 0}, InboundDir{"C:\\Inbund", kInNoToss}};
    cfg.outbound.push_back(OutboundArea{"C:\\Out", 2, {}});
  }

  ScratchDir dir;
  FaultHost host;
  Log log{host};
  Config cfg;
};

TEST_F(DirectoryCheckTest, OneLinePerUnusableDirectoryTheJobsNeed) {
  struct Case {
    DirectoryNeeds needs;
    std::string lines;
  } cases[] = {
      {{true, true, true, true},
       "!Warning: Can't use the netfile directory 'C:\\Inbund'; No such file or directory\r\n"
       "!Warning: Can't use the bad_msgs directory 'C:\\Bad'; No such file or directory\r\n"
       "!Warning: Can't use the outbound directory 'C:\\Out'; Not a directory\r\n"},
      {{false, true, false, true},  // a PACK run
       "!Warning: Can't use the outbound directory 'C:\\Out'; Not a directory\r\n"},
      {{false, true, false, false}, ""},
  };
  for (const Case& c : cases) {
    dir.writeFile("Ek.Log", "");
    log.file = host.open("C:\\Ek.Log", OpenMode::Append);
    host.clearConsole();
    int count = LogUnusableDirectories(host, log, cfg, c.needs);
    log.file->close();
    EXPECT_EQ(dir.readFile("Ek.Log"), c.lines);
    // The count equals the line feeds in the expected log text. The console copy below is two
    // characters shorter per warning: the leading '!' is left off and CR LF becomes LF.
    EXPECT_EQ(count, std::count(c.lines.begin(), c.lines.end(), '\n'));
    // Warnings the sysop must see reach the console as well.
    EXPECT_EQ(host.console().size(), c.lines.size() - static_cast<size_t>(2 * count));
  }
}

}  // namespace
}  // namespace ek
