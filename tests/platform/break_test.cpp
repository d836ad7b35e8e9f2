// SIGINT and SIGTERM as Ctrl-Break.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "platform/posix_host.h"

namespace ek {
namespace {

// Runs in a child process so the handlers do not stay in the test runner.
TEST(PosixHostBreak, BreakIsTakenOnceAndHeldWhileCheckingIsOff) {
  EXPECT_EXIT(
      {
        PosixHost host;
        host.installBreakHandler();
        int failures = 0;
        if (!host.breakChecking() || host.takeBreak()) failures |= 1;
        host.setBreakChecking(false);
        ::raise(SIGINT);
        if (host.breakChecking() || host.takeBreak()) failures |= 2;
        host.setBreakChecking(true);
        if (!host.takeBreak()) failures |= 4;
        if (host.takeBreak()) failures |= 8;
        ::raise(SIGTERM);
        if (!host.takeBreak()) failures |= 16;
        ::_exit(failures);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ek
