// Directories known by their texts: files stored one after another in the
// same directories, with that directory, its parents or its names changed
// by another process, or the current drive and directory changed, between
// two stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/host_fixture.h"

namespace ek {
namespace {

namespace fs = std::filesystem;

class DirTextTest : public PlatformHostTest, public ::testing::WithParamInterface<bool> {
 protected:
  DirTextTest() { host.useChangeNotices(GetParam()); }

  // Stores the next few files of the two areas by turns, as a toss does.
  void storeSome(const std::string& first, const std::string& second, int& n) {
    for (int i = 0; i < 3; ++i, ++n) {
      ASSERT_TRUE(writeNew(first + std::to_string(n) + ".Msg", "a", OpenMode::CreateNew)) << n;
      ASSERT_TRUE(writeNew(second + std::to_string(n) + ".Msg", "b", OpenMode::CreateNew)) << n;
    }
  }
};
INSTANTIATE_TEST_SUITE_P(NoticesOrStamps, DirTextTest, ::testing::Bool());

// What another process does to a directory, or to one above it, between two
// stores is seen by the second.
TEST_P(DirTextTest, StoresFollowChangesToTheDirectories) {
  struct Case {
    const char* what;
    std::function<void(ScratchDir&)> change;
    const char* storedIn;  // where the next store lands ("" when it must fail)
  };
  const std::vector<Case> cases = {
      {"renamed, another of other case made",
       [](ScratchDir& d) {
         fs::rename(d.path("Echo/Area"), d.path("Echo/Old"));
         d.makeDir("Echo/AREA");
       },
       "Echo/AREA"},
      {"replaced by one of the same spelling",
       [](ScratchDir& d) {
         fs::rename(d.path("Echo/Area"), d.path("Echo/Old"));
         d.makeDir("Echo/Area");
       },
       "Echo/Area"},
      {"removed", [](ScratchDir& d) { fs::remove_all(d.path("Echo/Area")); }, ""},
      {"parent renamed, another made",
       [](ScratchDir& d) {
         fs::rename(d.path("Echo"), d.path("Gone"));
         d.makeDir("echo/area");
       },
       "echo/area"},
      {"parent renamed away",
       [](ScratchDir& d) { fs::rename(d.path("Echo"), d.path("Gone")); }, ""},
      {"an exact spelling made beside it",
       [](ScratchDir& d) { d.makeDir("Echo/AREA"); }, "Echo/AREA"},
      {"an exact spelling of its parent made",
       [](ScratchDir& d) { d.makeDir("ECHO/AREA"); }, "ECHO/AREA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.path("Echo"));
    fs::remove_all(dir.path("ECHO"));
    fs::remove_all(dir.path("echo"));
    fs::remove_all(dir.path("Gone"));
    dir.makeDir("Echo/Area");
    dir.makeDir("Echo/Other");
    int n = 1;
    storeSome("C:\\ECHO\\AREA\\", "C:\\ECHO\\OTHER\\", n);
    c.change(dir);
    const bool stored = writeNew("C:\\ECHO\\AREA\\" + std::to_string(n) + ".Msg", "next",
                                 OpenMode::CreateNew);
    if (*c.storedIn == '\0') {
      EXPECT_FALSE(stored);
      EXPECT_FALSE(fs::exists(dir.path("Echo/Area")));
      continue;
    }
    ASSERT_TRUE(stored);
    EXPECT_EQ(dir.listNames(c.storedIn), std::vector<std::string>{std::to_string(n) + ".Msg"});
    EXPECT_EQ(readAll("C:\\ECHO\\AREA\\" + std::to_string(n) + ".MSG"), "next");
  }
}

// A name of another case made by another process between two stores is
// the file the next store finds, never a second file beside it.
TEST_P(DirTextTest, ANameOfAnotherCaseMadeBetweenTwoStores) {
  dir.makeDir("Area");
  dir.makeDir("Other");
  int n = 1;
  storeSome("C:\\AREA\\", "C:\\OTHER\\", n);
  dir.writeFile("Area/" + std::to_string(n) + ".MSG", "outside");
  EXPECT_FALSE(host.open("C:\\AREA\\" + std::to_string(n) + ".Msg", OpenMode::CreateNew));
  EXPECT_EQ(readAll("C:\\AREA\\" + std::to_string(n) + ".Msg"), "outside");
  EXPECT_EQ(host.hostPath("C:\\AREA\\" + std::to_string(n) + ".msg"),
            dir.path("Area/" + std::to_string(n) + ".MSG"));
  // Removed again by the other process: the name is free.
  fs::remove(dir.path("Area/" + std::to_string(n) + ".MSG"));
  EXPECT_TRUE(writeNew("C:\\AREA\\" + std::to_string(n) + ".Msg", "own", OpenMode::CreateNew));
  EXPECT_EQ(dir.readFile("Area/" + std::to_string(n) + ".Msg"), "own");
}

// A file just stored, removed or replaced by another process before the
// next store: the next store sees what the directory holds.
TEST_P(DirTextTest, AStoredFileTakenAwayByAnotherProcess) {
  struct Case {
    const char* what;
    std::function<void(ScratchDir&, const std::string&)> change;  // of the file's name
    const char* outside;  // what the name holds afterwards ("" when free)
  };
  const std::vector<Case> cases = {
      {"removed", [](ScratchDir& d, const std::string& n) { fs::remove(d.path("Area/" + n)); }, ""},
      {"renamed away",
       [](ScratchDir& d, const std::string& n) { fs::rename(d.path("Area/" + n), d.path("Other/x" + n)); },
       ""},
      {"removed, made again in another case",
       [](ScratchDir& d, const std::string& n) {
         fs::remove(d.path("Area/" + n));
         d.writeFile("Area/" + n.substr(0, n.size() - 3) + "MSG", "outside");
       },
       "outside"},
      {"renamed away, another renamed in",
       [](ScratchDir& d, const std::string& n) {
         fs::rename(d.path("Area/" + n), d.path("Other/x" + n));
         d.writeFile("Other/y", "moved");
         fs::rename(d.path("Other/y"), d.path("Area/" + n));
       },
       "moved"},
  };
  dir.makeDir("Area");
  dir.makeDir("Other");
  int n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    storeSome("C:\\AREA\\", "C:\\OTHER\\", n);
    const std::string last = std::to_string(n - 1) + ".Msg";
    c.change(dir, last);
    const bool stored = writeNew("C:\\AREA\\" + last, "own", OpenMode::CreateNew);
    EXPECT_EQ(stored, *c.outside == '\0');
    EXPECT_EQ(readAll("C:\\AREA\\" + last), *c.outside ? c.outside : "own");
  }
}

// The same texts mean other directories once the current directory, the
// current drive or a drive's directory changed.
TEST_P(DirTextTest, TextsFollowTheCurrentDriveAndDirectory) {
  host.mapDrive('D', dir.path("d"));
  for (const char* d : {"Area", "Other", "Sub/Area", "Sub/Other", "d/Area", "d/Other", "e/Area", "e/Other"})
    dir.makeDir(d);
  int n = 1;
  ASSERT_TRUE(host.changeDirectory("C:\\"));
  storeSome("Area\\", "Other\\", n);
  ASSERT_TRUE(host.changeDirectory("C:\\SUB"));
  storeSome("Area\\", "Other\\", n);
  EXPECT_EQ(dir.listNames("Sub/Area"), (std::vector<std::string>{"4.Msg", "5.Msg", "6.Msg"}));

  storeSome("\\Area\\", "\\Other\\", n);
  ASSERT_TRUE(host.setCurrentDrive('D'));
  storeSome("\\Area\\", "\\Other\\", n);
  EXPECT_EQ(dir.listNames("d/Area"), (std::vector<std::string>{"10.Msg", "11.Msg", "12.Msg"}));

  storeSome("D:\\AREA\\", "D:\\OTHER\\", n);
  host.mapDrive('D', dir.path("e"));
  storeSome("D:\\AREA\\", "D:\\OTHER\\", n);
  EXPECT_EQ(dir.listNames("e/Area"), (std::vector<std::string>{"16.Msg", "17.Msg", "18.Msg"}));
  EXPECT_EQ(dir.listNames("Area"), (std::vector<std::string>{"1.Msg", "2.Msg", "3.Msg", "7.Msg", "8.Msg", "9.Msg"}));
}

// A text ending in "." or "..", or in a separator, names no file of the
// directory it leads to.
TEST_P(DirTextTest, DotsAfterAKnownDirectory) {
  dir.makeDir("Echo/Area");
  dir.writeFile("Echo/x", "x");
  int n = 1;
  storeSome("C:\\ECHO\\AREA\\", "C:\\ECHO\\", n);
  EXPECT_EQ(host.hostPath("C:\\ECHO\\AREA\\.."), dir.path("Echo"));
  EXPECT_EQ(host.hostPath("C:\\ECHO\\AREA\\."), dir.path("Echo/Area"));
  EXPECT_EQ(host.hostPath("C:\\ECHO\\AREA\\"), dir.path("Echo/Area"));
  EXPECT_EQ(readAll("C:\\ECHO\\AREA\\..\\X"), "x");
  EXPECT_TRUE(host.isDirectory("C:\\ECHO\\AREA\\."));
}

}  // namespace
}  // namespace ek
