// Directory handles kept with watched listings: files opened through them
// land where their paths name now, their number is bounded, and a child of a
// fork does not go on trusting its parent's.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/format.h"
#include "platform/host_fixture.h"

namespace ek {
namespace {

// The host paths this process holds open descriptors of, under `root`.
std::vector<std::string> OpenUnder(const std::string& root) {
  std::vector<std::string> out;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) {
    ADD_FAILURE() << "/proc/self/fd: " << std::strerror(errno);
    return out;
  }
  while (struct dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.' || std::atoi(e->d_name) == ::dirfd(d)) continue;
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(::dirfd(d), e->d_name, target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string path(target, static_cast<size_t>(n));
    if (path.compare(0, root.size() + 1, root + "/") == 0) out.push_back(path);
  }
  ::closedir(d);
  return out;
}

bool Holds(const std::vector<std::string>& open, const std::string& path) {
  return std::find(open.begin(), open.end(), path) != open.end();
}

class DirHandleTest : public PlatformHostTest {
 protected:
  bool store(std::string_view path, std::string_view bytes) {
    return writeNew(path, bytes, OpenMode::CreateNew);
  }
};

// Another process changes a directory a handle was taken of; the next file
// stored by the same path goes where the path leads now (or nowhere).
TEST_F(DirHandleTest, AFileLandsWhereItsPathNamesAfterTheDirectoryChanged) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> change;
    const char* landsIn;  // "" when the path names no directory now
  } cases[] = {
      {"renamed, another made in its place",
       [](const ScratchDir& d) {
         fs::rename(d.path("Echo/Area"), d.path("Echo/Old"));
         d.makeDir("Echo/Area");
       },
       "Echo/Area"},
      {"renamed, another of other case made",
       [](const ScratchDir& d) {
         fs::rename(d.path("Echo/Area"), d.path("Echo/Old"));
         d.makeDir("Echo/AREA");
       },
       "Echo/AREA"},
      {"removed and made again",
       [](const ScratchDir& d) {
         fs::remove_all(d.path("Echo/Area"));
         d.makeDir("Echo/Area");
       },
       "Echo/Area"},
      {"its parent renamed, another tree made",
       [](const ScratchDir& d) {
         fs::rename(d.path("Echo"), d.path("Old"));
         d.makeDir("Echo/Area");
       },
       "Echo/Area"},
      {"another directory renamed onto it",
       [](const ScratchDir& d) {
         d.makeDir("Echo/Other");
         fs::rename(d.path("Echo/Area"), d.path("Echo/Old"));
         fs::rename(d.path("Echo/Other"), d.path("Echo/Area"));
       },
       "Echo/Area"},
      {"renamed away", [](const ScratchDir& d) { fs::rename(d.path("Echo/Area"), d.path("Echo/Old")); },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.path("Echo"));
    fs::remove_all(dir.path("Old"));
    dir.makeDir("Echo/Area");
    ASSERT_TRUE(store("C:\\ECHO\\AREA\\1.Msg", "one"));
    ASSERT_TRUE(Holds(OpenUnder(dir.path()), dir.path("Echo/Area")));

    c.change(dir);
    const std::string landsIn = c.landsIn;
    EXPECT_EQ(store("C:\\ECHO\\AREA\\2.Msg", "two"), !landsIn.empty());
    EXPECT_EQ(host.exists("C:\\ECHO\\AREA\\1.MSG"), false);
    EXPECT_FALSE(host.remove("C:\\ECHO\\AREA\\1.MSG"));
    if (!landsIn.empty()) {
      EXPECT_EQ(dir.listNames(landsIn), std::vector<std::string>{"2.Msg"});
      EXPECT_TRUE(host.rename("C:\\ECHO\\AREA\\2.MSG", "C:\\ECHO\\AREA\\3.Msg"));
      EXPECT_EQ(dir.listNames(landsIn), std::vector<std::string>{"3.Msg"});
    }
    // The directory put away keeps what it had, and no handle of it is
    // held any longer.
    const std::string old = dir.exists("Old") ? "Old/Area" : "Echo/Old";
    if (dir.exists(old)) {
      EXPECT_EQ(dir.listNames(old), std::vector<std::string>{"1.Msg"});
      EXPECT_FALSE(Holds(OpenUnder(dir.path()), dir.path(old)));
    }
  }
}

// Files stored in more directories than handles are kept: the number open
// stays bounded, the directories used last hold theirs, and the one whose
// handle was closed to make room does not take one again (no handle opened
// and closed for each file round robin).
TEST_F(DirHandleTest, HandlesAreBoundedAndGoWithTheHost) {
  constexpr int kDirs = 200;
  std::vector<std::string> open;
  {
    PosixHost own;
    own.mapDrive('C', dir.path());
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < kDirs; ++i) {
        const std::string name = Format("Area%03d", i);
        if (round == 0) dir.makeDir(name);
        auto f = own.open(Format("C:\\%s\\%d.Msg", name.c_str(), round), OpenMode::CreateNew);
        ASSERT_TRUE(f && f->writeAll("x") && f->close()) << name;
      }
      open = OpenUnder(dir.path());
      EXPECT_GT(open.size(), 1u);
      EXPECT_LE(open.size(), 128u);
      EXPECT_TRUE(Holds(open, dir.path("Area199")));
      EXPECT_FALSE(Holds(open, dir.path("Area000")));
    }
  }
  EXPECT_EQ(OpenUnder(dir.path()), std::vector<std::string>{});
  for (int i = 0; i < kDirs; ++i)
    EXPECT_EQ(dir.listNames(Format("Area%03d", i)), (std::vector<std::string>{"0.Msg", "1.Msg"}));
}

// Under a low limit of open files the handles take an eighth of it at most,
// and every file is still stored.
TEST_F(DirHandleTest, HandlesLeaveMostOfALowLimitOfOpenFiles) {
  struct Case {
    rlim_t limit;
    size_t most;
  } cases[] = {{64, 8}, {40, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    for (int i = 0; i < 20; ++i) dir.makeDir(Format("L%d/D%d", static_cast<int>(c.limit), i));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A child of its own, so that the limit ends with it.
      struct rlimit limit {c.limit, c.limit};
      bool ok = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
      PosixHost own;
      own.mapDrive('C', dir.path());
      for (int i = 0; ok && i < 20; ++i) {
        auto f = own.open(Format("C:\\L%d\\D%d\\1.Msg", static_cast<int>(c.limit), i), OpenMode::CreateNew);
        ok = f && f->close();
      }
      const size_t open = OpenUnder(dir.path()).size();
      ::_exit(!ok ? 2 : open > c.most || (c.most > 0 && open == 0) ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a file not stored; 3: handles beyond the bound or none";
  }
}

// A child of a fork that goes on using the host: the parent's handles are
// not the child's to trust (the notices that would tell it of a change are
// the parent's), and the parent's still serve it afterwards.
TEST_F(DirHandleTest, AForkedChildTrustsNoHandleOfItsParent) {
  dir.makeDir("Area");
  ASSERT_TRUE(store("C:\\AREA\\1.Msg", "one"));
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(go[1]);
    char c;
    const bool ready = ::read(go[0], &c, 1) == 1;
    ::_exit(ready && store("C:\\AREA\\2.Msg", "two") ? 0 : 1);
  }
  ::close(go[0]);
  // The parent changes the directory and takes the notices before the
  // child looks.
  std::filesystem::rename(dir.path("Area"), dir.path("Old"));
  dir.makeDir("Area");
  EXPECT_FALSE(host.exists("C:\\AREA\\1.MSG"));
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dir.listNames("Area"), std::vector<std::string>{"2.Msg"});
  EXPECT_EQ(dir.listNames("Old"), std::vector<std::string>{"1.Msg"});

  EXPECT_FALSE(store("C:\\AREA\\2.MSG", "again"));
  ASSERT_TRUE(store("C:\\AREA\\3.Msg", "three"));
  EXPECT_EQ(dir.listNames("Area"), (std::vector<std::string>{"2.Msg", "3.Msg"}));
  EXPECT_TRUE(Holds(OpenUnder(dir.path()), dir.path("Area")));
}

}  // namespace
}  // namespace ek
