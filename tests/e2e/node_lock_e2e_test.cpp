// Two runs on one node: the second waits until the first has ended.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "e2e/toss_node.h"

namespace ek::e2e {
namespace {

// Waits (up to a minute) until ek, past its exec, has the file open: the run
// has begun to wait for the lock on it.
bool OpensFile(pid_t pid, const std::string& path) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::string fds = proc + "/fd/";
  for (int tries = 0; tries < 6000; ++tries) {
    char comm[32] = {};
    const int c = ::open((proc + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = c >= 0 ? ::read(c, comm, sizeof comm - 1) : -1;
    if (c >= 0) ::close(c);
    for (int fd = 3; got > 0 && std::string(comm) == "ek\n" && fd < 64; ++fd) {
      char target[4096];
      const ssize_t n = ::readlink((fds + std::to_string(fd)).c_str(), target, sizeof target);
      if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) return true;
    }
    timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  return false;
}

bool StillRunning(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// The lock another run of ek would hold on the node's configuration: its
// descriptor, or -1.
int HoldNode(const ScratchDir& dir) {
  const int held = ::open(dir.path("Ek.Cfg").c_str(), O_RDONLY | O_CLOEXEC);
  if (held >= 0 && ::flock(held, LOCK_EX) != 0) {
    ::close(held);
    return -1;
  }
  return held;
}

ek_test::EkOptions TossIn(const ScratchDir& dir) {
  ek_test::EkOptions options;
  options.args = {"TOSS"};
  options.cwd = dir.path();
  return options;
}

// The test holds the lock another run of ek would hold. While it does, the
// second run must not have read its configuration (no log) nor touched the
// inbound; once the lock is let go it tosses as usual.
TEST_F(TossNode, SecondRunWaitsForTheRunHoldingTheNode) {
  packet("00000001.PKT", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "waited")).bytes(), 5);
  const int held = HoldNode(dir);
  ASSERT_GE(held, 0);
  ek_test::EkProcess ek(TossIn(dir));
  ASSERT_TRUE(ek.started());
  ASSERT_TRUE(OpensFile(ek.pid(), dir.path("Ek.Cfg")));
  for (int i = 0; i < 3; ++i) {
    timespec pause{0, 100 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
    ASSERT_TRUE(StillRunning(ek.pid()));
    EXPECT_FALSE(dir.exists("Ek.Log"));
    EXPECT_TRUE(dir.exists("Inbound/00000001.PKT"));
  }
  ::close(held);

  EkResult r = ek.wait();
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_TRUE(Contains(r.out, "Waiting for the other run working with 'Ek.Cfg'\n")) << r.out;
  EXPECT_EQ(subjects("Echo/Net_Dev"), std::vector<std::string>{"waited"});
  EXPECT_FALSE(dir.exists("Inbound/00000001.PKT"));
}

// A break ends the wait as it ends a run, and nothing is touched.
TEST_F(TossNode, BreakEndsTheWaitForTheNode) {
  packet("00000001.PKT", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "kept")).bytes(), 5);
  const int held = HoldNode(dir);
  ASSERT_GE(held, 0);
  ek_test::EkProcess ek(TossIn(dir));
  ASSERT_TRUE(ek.started());
  ASSERT_TRUE(OpensFile(ek.pid(), dir.path("Ek.Cfg")));
  ek.sendSignal(SIGINT);
  EkResult r = ek.wait();
  ::close(held);
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_TRUE(Contains(r.out, "User aborted program")) << r.out;
  EXPECT_TRUE(dir.exists("Inbound/00000001.PKT"));
  EXPECT_EQ(subjects("Echo/Net_Dev"), std::vector<std::string>{});
}

}  // namespace
}  // namespace ek::e2e
