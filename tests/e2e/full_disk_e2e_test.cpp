// ek TOSS on a disk that fills up (exit 3), then, once there is room again,
// run until the inbound is empty: every message is stored exactly once and
// no message file is torn. Run as root (as CI does), the node lies on a
// small tmpfs of its own in a private mount namespace, made larger to free
// the space; otherwise a file-size limit (RLIMIT_FSIZE) stands in for the
// full disk and the test says so.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "base/format.h"
#include "e2e/crash_node.h"
#include "e2e/toss_node.h"
#include "inbound/bundle_test_support.h"

namespace ek {
namespace {

using namespace e2e;

// Runs the first toss (with `args`) under a file-size limit; it must stop
// as on a full disk.
void FirstTossStopsFull(const ScratchDir& dir, long fileSizeLimit, const std::vector<std::string>& args) {
  ek_test::EkOptions options;
  options.args = args;
  options.cwd = dir.path();
  options.fileSizeLimit = fileSizeLimit;
  EkResult first = ek_test::RunEk(options);
  if (first.exitCode != 3) {
    std::fprintf(stderr, "the first toss ended with %d, not as on a full disk\n%s", first.exitCode,
                 first.out.c_str());
    std::exit(1);
  }
}

// Drops the mail and runs the first toss (with `args`), which must stop as
// on a full disk.
void FillUp(const ScratchDir& dir, CrashNode& node, unsigned seed, long fileSizeLimit,
            const std::vector<std::string>& args = {"TOSS"}) {
  std::mt19937 random(seed);
  node.dropMail(random, 3, 30);
  for (const std::string& name : dir.listNames("src")) ::unlink(dir.path("src/" + name).c_str());
  FirstTossStopsFull(dir, fileSizeLimit, args);
}

// Tosses until the inbound is empty (a few runs at most), then checks,
// the links' packets too when the toss forwards (`args` has SCAN).
void TossTheRestAndCheck(const ScratchDir& dir, const CrashNode& node,
                         const std::vector<std::string>& args = {"TOSS"}) {
  for (int run = 0; run < 3 && !dir.listNames("Inbound").empty(); ++run) ek_test::RunEk(args, dir.path());
  OnceTally tally = node.check();
  if (args.size() > 1) tally.add(node.checkOutbound());
  if (!tally.clean()) {
    std::fprintf(stderr, "%s%s", tally.notes.c_str(), dir.readFile("Ek.Log").c_str());
    std::exit(1);
  }
  std::exit(0);
}

// The node on a tmpfs of `kilobytes`, in a mount namespace of this child.
void OnSmallFileSystem(const ScratchDir& dir, long kilobytes, unsigned seed) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, Format("size=%ldk", kilobytes).c_str()) != 0) {
    std::perror("private tmpfs");
    std::exit(2);
  }
  CrashNode node(dir);
  FillUp(dir, node, seed, 0);
  if (::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_REMOUNT, "size=16m") != 0) {
    std::perror("remount");
    std::exit(2);
  }
  TossTheRestAndCheck(dir, node);
}

void UnderFileSizeLimit(const ScratchDir& dir, long bytes, unsigned seed) {
  CrashNode node(dir);
  FillUp(dir, node, seed, bytes);
  TossTheRestAndCheck(dir, node);
}

TEST(FullDisk, EveryMessageOnceAfterAFileSizeLimitStopped) {
  ASSERT_TRUE(test::ToolInstalled("zip"));
  for (long bytes : {6000L, 16000L, 24000L}) {
    SCOPED_TRACE(bytes);
    ScratchDir dir;
    EXPECT_EXIT(UnderFileSizeLimit(dir, bytes, static_cast<unsigned>(bytes)), ::testing::ExitedWithCode(0), "^$");
  }
}

// Echomail in the bad-message folder, with duplicates deleted from the
// folder (no_net_dupes): the stores the stopped toss made are undone by the
// next, which must not find the messages' keys saved and take them for
// duplicates.
void FolderUnderFileSizeLimit(const ScratchDir& dir, long bytes, unsigned seed) {
  CrashNode node(dir);
  dir.writeFile("Ek.Cfg", dir.readFile("Ek.Cfg") + "no_net_dupes\n");
  std::mt19937 random(seed);
  node.dropFolderMail(random, 150);
  FirstTossStopsFull(dir, bytes, {"TOSS"});
  ek_test::RunEk({"TOSS"}, dir.path());
  const OnceTally tally = node.check();
  if (!tally.clean()) {
    std::fprintf(stderr, "%s%s", tally.notes.c_str(), dir.readFile("Ek.Log").c_str());
    std::exit(1);
  }
  std::exit(0);
}

TEST(FullDisk, FolderMessagesOnceAfterAFileSizeLimitStopped) {
  for (long bytes : {12000L, 40000L}) {
    SCOPED_TRACE(bytes);
    ScratchDir dir;
    EXPECT_EXIT(FolderUnderFileSizeLimit(dir, bytes, static_cast<unsigned>(bytes)), ::testing::ExitedWithCode(0),
                "^$");
  }
}

// TOSS SCAN forwarding to two more links: the stop may come at a message,
// at a link's packet or at the duplicate file; after it every message is
// once in its area and once in each link's packet.
void TossScanUnderFileSizeLimit(const ScratchDir& dir, long bytes, unsigned seed) {
  CrashNode node(dir);
  node.linkTwoNodes();
  FillUp(dir, node, seed, bytes, {"TOSS", "SCAN"});
  TossTheRestAndCheck(dir, node, {"TOSS", "SCAN"});
}

TEST(FullDisk, TossScanSendsEveryMessageOnceToEachLinkAfterAFileSizeLimitStopped) {
  ASSERT_TRUE(test::ToolInstalled("zip"));
  for (long bytes : {6000L, 12000L, 16000L, 24000L, 40000L}) {
    SCOPED_TRACE(bytes);
    ScratchDir dir;
    EXPECT_EXIT(TossScanUnderFileSizeLimit(dir, bytes, static_cast<unsigned>(bytes)), ::testing::ExitedWithCode(0),
                "^$");
  }
}

TEST(FullDisk, EveryMessageOnceAfterARealFileSystemFilledUp) {
  ASSERT_TRUE(test::ToolInstalled("zip"));
  if (::geteuid() != 0) {
    std::cout << "not root: no private tmpfs; the full disk is a file-size limit instead\n";
    for (long bytes : {12000L, 20000L, 26000L}) {
      SCOPED_TRACE(bytes);
      ScratchDir dir;
      EXPECT_EXIT(UnderFileSizeLimit(dir, bytes, static_cast<unsigned>(bytes)), ::testing::ExitedWithCode(0), "^$");
    }
    return;
  }
  for (long kilobytes : {300L, 400L, 480L, 560L}) {
    SCOPED_TRACE(kilobytes);
    ScratchDir dir;
    EXPECT_EXIT(OnSmallFileSystem(dir, kilobytes, static_cast<unsigned>(kilobytes)), ::testing::ExitedWithCode(0),
                "^$");
  }
}

}  // namespace
}  // namespace ek
