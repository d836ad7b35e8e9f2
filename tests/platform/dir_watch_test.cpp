#include "platform/dir_watch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace ek {
namespace {

// Notices of a watched directory, read ahead by the kernel or read from the
// descriptor when asked for.
class DirWatchTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    watch.setReadAhead(GetParam());
    wd = watch.add(dir.path());
    ASSERT_GE(wd, 0) << dir.path() << " lies on a file system without change notices";
    // Linux gives the multishot read from 6.7 on.
    ASSERT_EQ(watch.readingAhead(), GetParam())
        << "the kernel reads no notices ahead (the multishot read needs Linux 6.7 or later)";
  }

  // The names made in the directory since the last call, in their order.
  std::vector<std::string> added() {
    std::vector<std::string> names;
    watch.drain([&](int from, DirWatch::Notice notice, std::string_view name) {
      EXPECT_NE(notice, DirWatch::Notice::Overflow);
      if (from == wd && notice == DirWatch::Notice::Added) names.emplace_back(name);
    });
    return names;
  }

  void make(const std::string& name) const {
    const int fd = ::open(dir.path(name).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }

  // `name` made by a process of its own, which has ended on return.
  void makeInAnotherProcess(const std::string& name) const {
    const std::string path = dir.path(name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
      ::_exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  ScratchDir dir;
  DirWatch watch;
  int wd = -1;
};
INSTANTIATE_TEST_SUITE_P(ReadAheadOrAsked, DirWatchTest, ::testing::Bool());

TEST_P(DirWatchTest, AFileAnotherProcessMadeIsSeenBeforeTheNextLookup) {
  make("1.Msg");
  EXPECT_EQ(added(), std::vector<std::string>{"1.Msg"});
  EXPECT_EQ(added(), std::vector<std::string>{});
  make("2.Msg");
  makeInAnotherProcess("3.msg");
  EXPECT_EQ(added(), (std::vector<std::string>{"2.Msg", "3.msg"}));
  makeInAnotherProcess("4.MSG");
  EXPECT_EQ(added(), std::vector<std::string>{"4.MSG"});
}

// More notices between two looks than the kernel has buffers for: none is
// lost or out of order, and the reading ahead goes on.
TEST_P(DirWatchTest, ManyNoticesBetweenTwoLooksAreAllHandedOver) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back(std::to_string(i) + ".Msg");
    make(names.back());
  }
  EXPECT_EQ(added(), names);
  EXPECT_EQ(watch.readingAhead(), GetParam());
  makeInAnotherProcess("more.msg");
  EXPECT_EQ(added(), std::vector<std::string>{"more.msg"});
}

}  // namespace
}  // namespace ek
