// Letter case and path forms of the host layer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/host_fixture.h"

namespace ek {
namespace {

TEST_F(PlatformHostTest, ExistingNamesAreFoundWithoutRegardToCase) {
  dir.writeFile("Areas.Bbs", "areas");
  dir.writeFile("fido/netmail/1.msg", "one");
  EXPECT_EQ(readAll("C:\\AREAS.BBS"), "areas");
  EXPECT_EQ(host.hostPath("C:\\Fido\\Netmail"), dir.path("fido/netmail"));
  EXPECT_EQ(host.hostPath("c:/FIDO/NETMAIL/1.MSG"), dir.path("fido/netmail/1.msg"));
  EXPECT_TRUE(host.isDirectory("C:\\Fido\\Netmail"));
  EXPECT_EQ(host.fileSize("C:\\FIDO\\NetMail\\1.Msg"), 3);
  EXPECT_EQ(host.fileSize("C:\\Fido\\Netmail\\2.MSG"), -1);
}

TEST_F(PlatformHostTest, ExactSpellingIsPreferred) {
  dir.writeFile("echo/x.pkt", "lower");
  dir.writeFile("echo/X.PKT", "upper");
  dir.writeFile("Echo/X.PKT", "other dir");
  EXPECT_EQ(readAll("C:\\echo\\X.PKT"), "upper");
  EXPECT_EQ(readAll("C:\\echo\\x.pkt"), "lower");
  EXPECT_EQ(readAll("C:\\Echo\\X.PKT"), "other dir");
  // No exact match: the first spelling in byte order.
  EXPECT_EQ(host.hostPath("C:\\ECHO\\X.Pkt"), dir.path("Echo/X.PKT"));
}

TEST_F(PlatformHostTest, NewFileGoesIntoTheCaseResolvedDirectoryAsSpelt) {
  dir.makeDir("fido/echo");
  ASSERT_TRUE(writeNew("C:\\Fido\\Echo\\2.MSG", "new"));
  EXPECT_EQ(dir.listNames("fido/echo"), std::vector<std::string>{"2.MSG"});
  EXPECT_EQ(dir.listNames(), std::vector<std::string>{"fido"});
}

TEST_F(PlatformHostTest, CaseVariantIsReopenedNotDuplicated) {
  dir.writeFile("out/0001ffff.flo", "a\n");
  struct Case {
    OpenMode mode;
    const char* add;
    const char* expect;
  } cases[] = {
      {OpenMode::Append, "b\n", "a\nb\n"},
      {OpenMode::ReadWrite, "X", "X\nb\n"},
      {OpenMode::Create, "c\n", "c\n"},
  };
  for (const auto& c : cases) {
    auto f = host.open("C:\\OUT\\0001FFFF.FLO", c.mode);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->writeAll(c.add));
    f.reset();
    EXPECT_EQ(dir.readFile("out/0001ffff.flo"), c.expect);
  }
  EXPECT_FALSE(host.open("C:\\OUT\\0001FFFF.FLO", OpenMode::CreateNew));
  EXPECT_EQ(dir.listNames("out"), std::vector<std::string>{"0001ffff.flo"});
}

TEST_F(PlatformHostTest, DotComponentsAndRootLimits) {
  dir.writeFile("a/b/f.txt", "f");
  EXPECT_EQ(readAll("C:\\A\\.\\B\\..\\b\\F.TXT"), "f");
  // ".." stops at the drive root, as on DOS.
  EXPECT_EQ(host.hostPath("C:\\..\\..\\A"), dir.path("a"));
  // A missing tail is kept as written, after the resolved part.
  EXPECT_EQ(host.hostPath("C:\\A\\New\\Name.TXT"), dir.path("a/New/Name.TXT"));
  EXPECT_EQ(host.hostPath("C:\\A\\New\\..\\B"), dir.path("a/b"));
  // Plain host paths work as they are.
  EXPECT_EQ(host.hostPath(dir.path("a/b/f.txt")), dir.path("a/b/f.txt"));
  EXPECT_EQ(readAll(dir.path("A/B/F.TXT")), "f");
}

TEST_F(PlatformHostTest, UnmappedDriveIsNotTheHostRoot) {
  std::string inDrive = "Q:" + dir.path("a");
  dir.makeDir("a");
  EXPECT_EQ(host.hostPath(inDrive), "");
  EXPECT_FALSE(host.isDirectory("q:" + dir.path("A")));
}

// The caches of listings and directories, following the host's change
// notices or the directories' stamps.
class CaseCacheTest : public PlatformHostTest, public ::testing::WithParamInterface<bool> {
 protected:
  CaseCacheTest() { host.useChangeNotices(GetParam()); }
};
INSTANTIATE_TEST_SUITE_P(NoticesOrStamps, CaseCacheTest, ::testing::Bool());

// The listing cache must never hide a change: names made by another process
// after a lookup, and names this process adds, removes or renames.
TEST_P(CaseCacheTest, CaseLookupFollowsLaterChanges) {
  dir.makeDir("in");
  EXPECT_FALSE(host.exists("C:\\IN\\A.PKT"));
  dir.writeFile("in/a.pkt", "outside");
  EXPECT_EQ(readAll("C:\\IN\\A.PKT"), "outside");

  ASSERT_TRUE(writeNew("C:\\in\\b.pkt", "own"));
  EXPECT_EQ(readAll("C:\\IN\\B.PKT"), "own");

  ASSERT_TRUE(host.remove("C:\\IN\\B.PKT"));
  EXPECT_FALSE(host.exists("C:\\IN\\b.pkt"));
  ASSERT_TRUE(writeNew("C:\\IN\\B.PKT", "again"));
  EXPECT_EQ(dir.listNames("in"), (std::vector<std::string>{"B.PKT", "a.pkt"}));

  ASSERT_TRUE(host.rename("C:\\IN\\A.PKT", "C:\\IN\\c.pkt"));
  EXPECT_FALSE(host.exists("C:\\IN\\A.PKT"));
  EXPECT_EQ(readAll("C:\\IN\\C.PKT"), "outside");

  ASSERT_TRUE(host.makeDirectory("C:\\IN\\Sub"));
  ASSERT_TRUE(writeNew("C:\\IN\\SUB\\D.PKT", "d"));
  EXPECT_EQ(dir.readFile("in/Sub/D.PKT"), "d");

  // A directory that went away and came back with other contents.
  std::filesystem::remove_all(dir.path("in"));
  dir.writeFile("in/e.pkt", "e");
  EXPECT_FALSE(host.exists("C:\\IN\\C.PKT"));
  EXPECT_EQ(readAll("C:\\IN\\E.PKT"), "e");
}

// Directory parts resolved once are remembered; what another process does to
// the directories afterwards must still be seen.
TEST_P(CaseCacheTest, RememberedDirectoriesFollowLaterChanges) {
  dir.writeFile("Echo/Area/1.Msg", "one");
  EXPECT_EQ(readAll("C:\\ECHO\\AREA\\1.MSG"), "one");
  // An exact spelling made later is preferred.
  dir.writeFile("ECHO/AREA/1.MSG", "exact");
  EXPECT_EQ(readAll("C:\\ECHO\\AREA\\1.MSG"), "exact");
  // Taken away again: back to the case variant.
  std::filesystem::rename(dir.path("ECHO"), dir.path("Gone"));
  EXPECT_EQ(readAll("C:\\ECHO\\AREA\\1.MSG"), "one");
  // The directory itself replaced by another one of another spelling, and by
  // another one of the same spelling.
  std::filesystem::rename(dir.path("Echo/Area"), dir.path("Echo/Old"));
  dir.writeFile("Echo/area/1.msg", "renamed");
  EXPECT_EQ(readAll("C:\\ECHO\\AREA\\1.MSG"), "renamed");
  std::filesystem::rename(dir.path("Echo/area"), dir.path("Echo/Older"));
  dir.writeFile("Echo/area/1.msg", "same name");
  EXPECT_EQ(readAll("C:\\ECHO\\AREA\\1.MSG"), "same name");
  // A listing read before, of a directory put elsewhere with another one
  // made in its place, is not taken for the new one.
  EXPECT_EQ(readAll("C:\\ECHO\\AREA\\1.mSG"), "same name");
  std::filesystem::rename(dir.path("Echo/area"), dir.path("Echo/Oldest"));
  dir.writeFile("Echo/area/1.MSG", "in its place");
  EXPECT_EQ(readAll("C:\\ECHO\\AREA\\1.mSG"), "in its place");
  std::filesystem::remove_all(dir.path("Echo/area"));
  EXPECT_EQ(readAll("C:\\ECHO\\AREA\\1.MSG"), "<missing>");
  EXPECT_FALSE(host.open("C:\\ECHO\\AREA\\2.MSG", OpenMode::CreateNew));
  // Removed and renamed by this process.
  ASSERT_TRUE(host.makeDirectory("C:\\ECHO\\AREA"));
  ASSERT_TRUE(writeNew("C:\\ECHO\\AREA\\3.MSG", "three", OpenMode::CreateNew));
  ASSERT_TRUE(host.rename("C:\\ECHO\\AREA", "C:\\ECHO\\Moved"));
  EXPECT_FALSE(host.exists("C:\\ECHO\\AREA\\3.MSG"));
  EXPECT_EQ(readAll("C:\\ECHO\\MOVED\\3.MSG"), "three");
  ASSERT_TRUE(host.remove("C:\\ECHO\\MOVED\\3.MSG"));
  ASSERT_TRUE(host.remove("C:\\ECHO\\MOVED"));
  EXPECT_FALSE(writeNew("C:\\ECHO\\MOVED\\4.MSG", "four"));
}

// A directory spelt exactly, in a directory never listed, moved away by
// another process with another one made in its place.
TEST_P(CaseCacheTest, ListingBelowAnUnlistedDirectoryFollowsAMove) {
  host.mapDrive('D', dir.path("d"));
  dir.writeFile("d/Sub/Deep/1.Msg", "deep");
  EXPECT_EQ(readAll("D:\\Sub\\Deep\\1.MSG"), "deep");
  std::filesystem::rename(dir.path("d/Sub"), dir.path("d/SubOld"));
  dir.writeFile("d/Sub/Deep/1.MSG", "new deep");
  EXPECT_EQ(readAll("D:\\Sub\\Deep\\1.msg"), "new deep");
}

// A new message file is made without looking its exact name up first; a name
// of any case that exists, or that another process made after this one
// last looked, is still never created twice.
TEST_P(CaseCacheTest, CreateNewNeverMakesACaseVariant) {
  dir.makeDir("Area");
  ASSERT_TRUE(writeNew("C:\\AREA\\1.Msg", "one", OpenMode::CreateNew));
  dir.writeFile("Area/2.MSG", "outside");
  dir.writeFile("Area/3.Msg", "outside exact");
  for (const char* name : {"1.Msg", "1.MSG", "2.Msg", "3.Msg", "3.msg"})
    EXPECT_FALSE(host.open(std::string("C:\\AREA\\") + name, OpenMode::CreateNew)) << name;
  ASSERT_TRUE(writeNew("C:\\AREA\\4.Msg", "four", OpenMode::CreateNew));
  EXPECT_EQ(dir.listNames("Area"), (std::vector<std::string>{"1.Msg", "2.MSG", "3.Msg", "4.Msg"}));
  EXPECT_EQ(dir.readFile("Area/2.MSG"), "outside");
  EXPECT_EQ(dir.readFile("Area/3.Msg"), "outside exact");
}

// What another process makes between two lookups is seen by the second:
// the change notices are not only this process's own.
TEST_P(CaseCacheTest, ANameAnotherProcessMadeBetweenTwoLookupsIsSeen) {
  dir.makeDir("Area");
  ASSERT_TRUE(writeNew("C:\\AREA\\1.Msg", "one", OpenMode::CreateNew));
  const std::string path = dir.path("Area/2.msg");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666) >= 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(host.open("C:\\AREA\\2.Msg", OpenMode::CreateNew));
  EXPECT_TRUE(host.exists("C:\\AREA\\2.MSG"));
  EXPECT_EQ(dir.listNames("Area"), (std::vector<std::string>{"1.Msg", "2.msg"}));
}

// A child made by fork that goes on using the host (as a test of a run's
// exit does) keeps its hands off the parent's notices: what it makes and
// removes is seen by the parent afterwards, and its own lookups are right.
TEST_P(CaseCacheTest, AForkedChildLeavesTheParentsNoticesAlone) {
  dir.makeDir("Area");
  ASSERT_TRUE(writeNew("C:\\AREA\\1.Msg", "one", OpenMode::CreateNew));
  dir.writeFile("Area/3.msg", "three");
  ASSERT_TRUE(host.exists("C:\\AREA\\3.MSG"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = host.exists("C:\\AREA\\1.MSG") && writeNew("C:\\AREA\\2.Msg", "two", OpenMode::CreateNew) &&
              host.remove("C:\\AREA\\3.MSG") && !host.exists("C:\\AREA\\3.MSG") &&
              !host.open("C:\\AREA\\2.MSG", OpenMode::CreateNew);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(host.exists("C:\\AREA\\2.MSG"));
  EXPECT_FALSE(host.exists("C:\\AREA\\3.MSG"));
  EXPECT_FALSE(host.open("C:\\AREA\\2.MSG", OpenMode::CreateNew));
  EXPECT_TRUE(writeNew("C:\\AREA\\3.MSG", "again", OpenMode::CreateNew));
  EXPECT_EQ(dir.listNames("Area"), (std::vector<std::string>{"1.Msg", "2.Msg", "3.MSG"}));
}

TEST_F(PlatformHostTest, MakeDirectoryRefusesAnyCaseVariant) {
  dir.makeDir("Outbound");
  EXPECT_FALSE(host.makeDirectory("C:\\OUTBOUND"));
  EXPECT_FALSE(host.makeDirectory("C:\\Missing\\Sub"));
  ASSERT_TRUE(host.makeDirectory("C:\\Outbound\\Sub"));
  EXPECT_EQ(dir.listNames("Outbound"), std::vector<std::string>{"Sub"});
}

}  // namespace
}  // namespace ek
