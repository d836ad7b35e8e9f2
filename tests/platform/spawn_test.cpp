// Child programs.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "platform/host_fixture.h"

namespace ek {
namespace {

TEST_F(PlatformHostTest, SpawnReturnsTheExitCodeOrTheStartError) {
  struct Case {
    std::vector<std::string> argv;
    int code;
    int error;
  } cases[] = {
      {{"/bin/sh", "-c", "exit 3"}, 3, 0},
      {{"sh", "-c", "exit 0"}, 0, 0},                 // found along PATH
      {{"sh", "-c", "kill -TERM $$"}, 128 + 15, 0},   // ended by a signal
      {{"ek-no-such-program"}, -1, ENOENT},
      {{"/nonexistent/prog"}, -1, ENOENT},
      {{}, -1, ENOENT},
  };
  for (const auto& c : cases) {
    ChildResult r = host.spawn(c.argv);
    EXPECT_EQ(r.code, c.code) << (c.argv.empty() ? "" : c.argv.back());
    EXPECT_EQ(r.error, c.error) << (c.argv.empty() ? "" : c.argv.back());
  }
}

TEST_F(PlatformHostTest, SpawnRunsInTheCurrentDirectoryWithArgumentsAsGiven) {
  dir.makeDir("Work");
  ASSERT_TRUE(host.changeDirectory("C:\\WORK"));
  // Arguments reach the child one by one, never through a shell.
  const std::string odd = "a b;echo hacked >pwned $(x) 'q'";
  ChildResult r = host.spawn({"sh", "-c", "pwd >here.txt; printf '%s|' \"$@\" >args.txt", "sh", odd, ""});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(dir.readFile("Work/here.txt"), dir.path("Work") + "\n");
  EXPECT_EQ(dir.readFile("Work/args.txt"), odd + "||");
  EXPECT_FALSE(dir.exists("Work/pwned"));
  // What the child made is seen at once, in any letter case.
  EXPECT_EQ(host.fileSize("C:\\WORK\\HERE.TXT"), static_cast<int64_t>(dir.path("Work").size() + 1));
}

}  // namespace
}  // namespace ek

namespace ek {
namespace {

// The host ignores SIGPIPE and SIGXFSZ for itself; a child starts with them
// at their defaults.
TEST_F(PlatformHostTest, ChildStartsWithDefaultSignals) {
  ASSERT_TRUE(host.changeDirectory("C:\\"));
  ASSERT_EQ(host.spawn({"sh", "-c", "grep SigIgn /proc/$$/status >ign.txt"}).code, 0);
  std::string line = dir.readFile("ign.txt");
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u);
  EXPECT_EQ(mask & (1ull << (SIGXFSZ - 1)), 0u);
}

}  // namespace
}  // namespace ek
