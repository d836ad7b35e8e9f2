// The test host: faults and the pinned outside world.
#include "support/fault_host.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace ek {
namespace {

class FaultHostTest : public ::testing::Test {
 protected:
  // Paths on drive C land in the scratch directory, so the tests can check through `dir` what
  // really reached the disk.
  FaultHostTest() { host.mapDrive('C', dir.path()); }
  ScratchDir dir;
  FaultHost host;
};

TEST_F(FaultHostTest, ShortWriteOnceTheBudgetIsUsed) {
  // Ten bytes in all for files whose name holds ".pkt": the first write takes 6 and leaves 4 for
  // the other file.
  host.shortWriteAfter(10, ".pkt");
  auto log = host.open("C:\\ek.log", OpenMode::Create);
  auto a = host.open("C:\\a.pkt", OpenMode::Create);
  auto b = host.open("C:\\b.pkt", OpenMode::Create);
  ASSERT_TRUE(log && a && b);
  EXPECT_EQ(a->write("123456", 6), 6);
  EXPECT_EQ(b->write("abcdef", 6), 4);  // the budget is shared
  EXPECT_EQ(host.lastErrorText(), "No space left on device");
  EXPECT_EQ(a->write("x", 1), 0);
  EXPECT_TRUE(log->writeAll("log lines are not limited"));
  // A file that had a short write also fails to close, so a caller that checks only the close
  // still learns of the loss.
  EXPECT_FALSE(b->close());
  EXPECT_EQ(dir.readFile("b.pkt"), "abcd");
  host.clearFaults();
  EXPECT_EQ(a->write("x", 1), 1);
}

TEST_F(FaultHostTest, FailedCreateRenameAndRemove) {
  dir.writeFile("in/x.pkt", "x");
  // The text is sought in the host path, after the DOS name is resolved: "C:\OUT" matches "/out/"
  // because the directory on disk is spelt so. Both create faults stay in force side by side.
  host.failCreate("/out/");
  host.failCreate([](const std::string& p) { return p.ends_with(".BAD"); }, ENOSPC);
  host.failRename("x.pkt");
  host.failRemove("in/x");
  dir.makeDir("out");
  EXPECT_FALSE(host.open("C:\\OUT\\new.flo", OpenMode::Append));
  EXPECT_EQ(host.lastErrorText(), "Permission denied");
  EXPECT_FALSE(host.open("C:\\in\\y.BAD", OpenMode::Create));
  EXPECT_EQ(host.lastErrorText(), "No space left on device");
  EXPECT_TRUE(host.open("C:\\IN\\X.PKT", OpenMode::Read));  // reading is not creating
  EXPECT_FALSE(host.rename("C:\\in\\x.pkt", "C:\\in\\y.pkt"));
  EXPECT_FALSE(host.lastErrorCrossDevice());
  EXPECT_FALSE(host.remove("C:\\in\\x.pkt"));
  EXPECT_EQ(dir.listNames("in"), std::vector<std::string>{"x.pkt"});
  EXPECT_TRUE(dir.listNames("out").empty());
  host.clearFaults();
  // Only the new path holds "/out/", so a rename fault looks at the target as well as the source.
  host.failRename("/out/", EXDEV);  // the two paths on different file systems
  EXPECT_FALSE(host.rename("C:\\in\\x.pkt", "C:\\out\\x.pkt"));
  EXPECT_TRUE(host.lastErrorCrossDevice());
  EXPECT_EQ(host.lastErrorText(), "Invalid cross-device link");
  host.clearFaults();
  EXPECT_TRUE(host.rename("C:\\in\\x.pkt", "C:\\in\\y.pkt"));
}

TEST_F(FaultHostTest, ConsoleClockEnvironmentAndFigures) {
  host.print("Tossing ");
  host.clearToEndOfLine();
  host.print("a.pkt\n");
  EXPECT_EQ(host.console(), "Tossing a.pkt\n");

  LocalTime t;
  t.year = 1994;
  t.month = 8;
  t.day = 17;
  t.hour = 13;
  t.minute = 45;
  t.second = 30;
  host.setNow(t);
  // The weekday is worked out from the date, as the test never sets it; Sunday counts as 0.
  EXPECT_EQ(host.now().weekday, 3);  // a Wednesday
  const int64_t at = host.secondsSince1970();
  t.minute = 46;
  host.setNow(t);
  EXPECT_EQ(host.secondsSince1970(), at + 60);
  // From here the seconds are pinned and no longer follow setNow(), while the local time still
  // does.
  host.setSeconds(1000);
  host.setNow(t);
  EXPECT_EQ(host.now().minute, 46);
  EXPECT_EQ(host.secondsSince1970(), 1000);

  host.setEnv("EK", "C:\\EK.CFG");
  host.setEnv("PATH", std::nullopt);
  EXPECT_EQ(host.getEnv("EK"), std::optional<std::string>("C:\\EK.CFG"));
  EXPECT_EQ(host.getEnv("PATH"), std::nullopt);
  host.setFreeDiskSpace(4096);
  host.setAvailableMemory(640 * 1024);
  EXPECT_EQ(host.freeDiskSpace(), 4096u);
  EXPECT_EQ(host.availableMemory(), 640u * 1024);
}

TEST_F(FaultHostTest, SimulatedBreakAndSpawn) {
  host.installBreakHandler();
  EXPECT_TRUE(host.breakHandlerInstalled());
  host.setBreakChecking(false);
  // A break raised while checking is off is held back, not lost: it shows once checking is on
  // again, and taking it clears it.
  host.raiseBreak();
  EXPECT_FALSE(host.takeBreak());
  host.setBreakChecking(true);
  EXPECT_TRUE(host.takeBreak());
  EXPECT_FALSE(host.takeBreak());

  // Without a hook the command really runs, and its own exit code comes back.
  EXPECT_EQ(host.spawn({"sh", "-c", "exit 5"}).code, 5);
  host.onSpawn([](const std::vector<std::string>& argv) {
    ChildResult r;
    r.code = argv.size() == 2 ? 0 : 9;
    return r;
  });
  EXPECT_EQ(host.spawn({"pkunpak", "x.arc"}).code, 0);
  // Both spawns are recorded, the real one and the one the hook answered.
  ASSERT_EQ(host.spawned().size(), 2u);
  EXPECT_EQ(host.spawned()[1], (std::vector<std::string>{"pkunpak", "x.arc"}));
}

TEST_F(FaultHostTest, ExitProcessEndsWithTheCode) {
  // The exit happens in a child process, so the test program itself goes on.
  EXPECT_EXIT(host.exitProcess(3), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace ek
