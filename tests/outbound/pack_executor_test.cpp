/*
 * Runs PACK commands through RunPackCommands and checks their effects on outbound files, spawned
 * programs, the log and the run options. The fixture replaces process creation with a recorder, so
 * a DOS command is judged by the argument list it would have started. Commands stay in the run
 * after they are carried out, which lets a test call RunPackCommands again under changed
 * conditions.
 */
#include "outbound/pack_executor.h"

#include <gtest/gtest.h>

#include "outbound/routing_fixture.h"

namespace ek {
namespace {

class PackExecutor : public RoutingTest {
 protected:
  PackExecutor() {
    // Without COMSPEC the DOS commands go to /bin/sh, as the expected argument lists assume; the
    // fixed memory size gives the "600 kbytes free" in the console text.
    host.setEnv("COMSPEC", std::nullopt);
    host.setAvailableMemory(600 * 1024);
    host.onSpawn([this](const std::vector<std::string>& argv) {
      spawned.push_back(argv);
      return ChildResult{spawnCode, 0};
    });
  }
  std::vector<std::vector<std::string>> spawned;
  // Read at the moment of each spawn, so a test can change it between two runs.
  int spawnCode = 0;
};

TEST_F(PackExecutor, CommandsRunInFileOrder) {
  dir.writeFile("Out/00690006.OUT", Packet('a', "M6"));
  AddCommand("leave 1:105/6");
  AddCommand("poll hold 1:105/7");
  // The order shows in the result: send can only turn the packet into 00690006.CUT once unleave
  // has given it back the name that leave took away.
  AddCommand("unleave 1:105/6");
  AddCommand("send noarc crash 1:105/6");
  run.opt.netmailPass = false;
  RunPackCommands(run);
  EXPECT_EQ(names(), "00690006.CUT 00690007.HLO");
  EXPECT_TRUE(run.opt.netmailPass);
  // The 32 characters end one letter into the first command's own output, so the heading must come
  // before it.
  EXPECT_EQ(host.console().substr(0, 32), "\nSearching outbound area(s)...\nL");
}

TEST_F(PackExecutor, DosCommandsGoThroughTheInterpreterAsWritten) {
  AddCommand("dos copy 'a b' \"c\";  echo $(x) ");
  RunPackCommands(run);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0], (std::vector<std::string>{"/bin/sh", "-c", "copy 'a b' \"c\";  echo $(x) "}));
  EXPECT_NE(host.console().find("DOS (600 kbytes free):\n"), std::string::npos);
  EXPECT_EQ(logText(), "");

  spawnCode = -1;  // the interpreter cannot be started
  RunPackCommands(run);
  EXPECT_EQ(logText(), "!Unable to execute DOS 'copy 'a b' \"c\";  echo $(x) '\r\n");
}

TEST_F(PackExecutor, WithSwapTheFirstWordIsTheProgram) {
  run.cfg.swap = 0x207;
  dir.writeFile("Tools/pack.sh", "#!/bin/sh\n");
  AddCommand("dos c:\\tools\\pack.sh  -x y");
  AddCommand("dos nosuchprogram-here a");
  RunPackCommands(run);
  ASSERT_EQ(spawned.size(), 1u);
  ASSERT_EQ(spawned[0].size(), 3u);
  // The program is replaced by its real path in quotes, and the two spaces after it shrink to one.
  // The second command finds no program, so it is logged without a spawn.
  EXPECT_EQ(spawned[0][2], "'" + dir.path("Tools/pack.sh") + "' -x y");
  EXPECT_EQ(logText(), "!Unable to execute DOS 'nosuchprogram-here a' return=512 (0x200)\r\n");
}

TEST_F(PackExecutor, NetmailScanRunsTheFolderPassUnlessGuarded) {
  AddCommand("netmail_scan c:\\extra");
  std::vector<std::string> folders;
  NetmailFolderPass pass = [&](RunState& r, std::string_view folder) {
    // While the folder pass runs, the mode is cleared and the guard is set; both must have their
    // old values again afterwards.
    EXPECT_EQ(r.opt.runMode, kModeNone);
    EXPECT_TRUE(r.opt.netmailScanGuard);
    folders.emplace_back(folder);
  };
  run.opt.runMode = kModeTossScan;
  run.opt.netmailScanGuard = true;  // a PACK in the middle of a toss
  RunPackCommands(run, pass);
  EXPECT_TRUE(folders.empty());
  run.opt.netmailScanGuard = false;
  RunPackCommands(run, pass);
  EXPECT_EQ(folders, (std::vector<std::string>{"C:\\Extra"}));
  EXPECT_EQ(run.opt.runMode, kModeTossScan);
  EXPECT_FALSE(run.opt.netmailScanGuard);
}

TEST_F(PackExecutor, TheStartingDriveIsCurrentAgain) {
  host.mapDrive('D', dir.path());
  run.cfg.outbound = {OutboundArea{"D:\\Out", 1, {}}};
  run.opt.savedDrive = host.currentDrive();
  AddCommand("send noarc crash 1:105/6");
  RunPackCommands(run);
  EXPECT_EQ(host.currentDrive(), run.opt.savedDrive);
}

}  // namespace
}  // namespace ek
