#include "echo/scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "log/log.h"
#include "run/run_state.h"
#include "support/console_on_exit_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

// An area TEST in C:\Echo whose messages up to `highest` are new.
class ScanAreaTest : public ::testing::Test {
 protected:
  void area(uint16_t highest) {
    host.mapDrive('C', dir.path());
    dir.makeDir("Echo");
    AreaEntry entry;
    entry.nextMessage = static_cast<uint16_t>(highest + 1);
    run.areas.table.push_back(entry);
    run.areas.current.index = 0;
    run.areas.current.tag = "TEST";
    run.areas.current.directory = "C:\\Echo";
    run.hwm.value = 1;
    run.log.verbose = true;
    ASSERT_TRUE(OpenStatusLog(run.log, "C:\\Ek.Log"));
  }

  ScratchDir dir;
  ConsoleOnExitHost host;
  RunState run{host};
};

// What cannot be opened is told apart by a second look: a gap in the numbers
// is passed over, a message too big is noted, and only a message that could
// have been scanned ends the run.
TEST_F(ScanAreaTest, MessagesThatCannotBeOpened) {
  area(4);
  dir.writeFile("Echo/2.MSG", std::string(16385, 'x'));  // too big
  dir.writeFile("Echo/4.MSG", std::string(16385, 'x'));
  host.failOpen("2.MSG", EACCES);
  ScanArea(run, "TEST");
  EXPECT_EQ(run.hwm.value, 4);
  EXPECT_EQ(host.console(), "<#0002>\b\b\b\b\b\b\b Message is too big\n<#0004>\b\b\b\b\b\b\b Message is too big\n\n");

  dir.writeFile("Echo/3.MSG", std::string(300, 'x'));
  host.failOpen("3.MSG", EACCES);
  run.hwm.value = 1;
  EXPECT_EXIT(ScanArea(run, "TEST"), ::testing::ExitedWithCode(2), "");
  EXPECT_NE(dir.readFile("Ek.Log").find("!Error: Unable to open msg 'C:\\Echo\\3.Msg; Permission denied"),
            std::string::npos)
      << dir.readFile("Ek.Log");
}

}  // namespace
}  // namespace ek
