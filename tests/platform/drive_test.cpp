// Current drive and per-drive current directories.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host_fixture.h"

namespace ek {
namespace {

TEST(PosixHostStart, DriveCInTheStartingDirectoryAndDrivesFromEnvironment) {
  ScratchDir d;
  d.makeDir("node/Fido");
  ::setenv("EK_DRIVE_D", d.path("node").c_str(), 1);
  PosixHost host;
  ::unsetenv("EK_DRIVE_D");
  char cwd[PATH_MAX];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  EXPECT_EQ(host.currentDrive(), 'C');
  EXPECT_EQ(host.hostPath("x.dat"), std::string(cwd) + "/x.dat");
  EXPECT_EQ(host.hostPath("D:\\FIDO"), d.path("node/Fido"));
  EXPECT_EQ(host.hostPath("D:fido"), d.path("node/Fido"));
  EXPECT_EQ(host.currentDirectory('D'), "D:\\");
}

// A drive without EK_DRIVE_X is no directory at all: nothing on it is found
// or made (formerly it stood for "/"), and the first use says which variable
// to set, once.
TEST(PosixHostStart, UnmappedDriveNamesNoDirectory) {
  ScratchDir d;
  ::unsetenv("EK_DRIVE_Z");
  PosixHost host;
  std::vector<std::string> notices;
  host.setNoticeSink([&](std::string_view line) { notices.emplace_back(line); });

  EXPECT_EQ(host.open("Z:\\tmp\\x.log", OpenMode::Append), nullptr);
  EXPECT_EQ(host.open("Z:ek-probe.tmp", OpenMode::CreateNew), nullptr);
  EXPECT_FALSE(host.exists("Z:\\tmp"));
  EXPECT_FALSE(host.isDirectory("Z:\\"));
  EXPECT_FALSE(host.makeDirectory("Z:\\ek-probe"));
  EXPECT_TRUE(host.list("Z:\\tmp\\*.*").empty());
  EXPECT_EQ(host.hostPath("Z:\\tmp"), "");
  EXPECT_EQ(host.currentDirectory('Z'), "");
  EXPECT_FALSE(host.changeDirectory("Z:\\tmp"));
  EXPECT_FALSE(host.setCurrentDrive('Z'));
  EXPECT_EQ(host.currentDrive(), 'C');
  d.writeFile("a.txt", "a");
  EXPECT_FALSE(host.rename(d.path("a.txt"), "Z:\\tmp\\a.txt"));
  EXPECT_TRUE(d.exists("a.txt"));
  EXPECT_EQ(host.lastErrorText(), std::strerror(ENOENT));
  EXPECT_FALSE(::access("/ek-probe", F_OK) == 0);
  EXPECT_FALSE(::access("/ek-probe.tmp", F_OK) == 0);
  EXPECT_EQ(notices, std::vector<std::string>{
                         "!Drive Z: names no directory: set EK_DRIVE_Z to the directory it stands for"});

  // Drive C unmapped still has the starting directory for relative paths.
  char cwd[PATH_MAX];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  if (!std::getenv("EK_DRIVE_C")) {
    EXPECT_EQ(host.hostPath("x.dat"), std::string(cwd) + "/x.dat");
    EXPECT_EQ(host.currentDirectory(), cwd);
    EXPECT_EQ(host.hostPath("C:\\x.dat"), "");
  }
}

// The notice of an unmapped drive may itself open a file (a status log):
// the open that sent it still fails, and the log is written, not replaced.
TEST_F(PlatformHostTest, NoticeThatOpensAFileWhileAnOpenFails) {
  ::unsetenv("EK_DRIVE_Q");
  PosixHost fresh;
  fresh.mapDrive('C', dir.path());
  dir.writeFile("ek.log", "before\n");
  fresh.setNoticeSink([&](std::string_view line) {
    auto log = fresh.open("C:\\EK.LOG", OpenMode::Append);
    ASSERT_TRUE(log);
    ASSERT_TRUE(log->writeAll(std::string(line.substr(0, 9)) + "\n"));
  });
  EXPECT_EQ(fresh.open("Q:\\Area\\1.Msg", OpenMode::Create), nullptr);
  EXPECT_EQ(fresh.lastErrorText(), std::strerror(ENOENT));
  EXPECT_EQ(dir.readFile("ek.log"), "before\n!Drive Q:\n");
}

TEST_F(PlatformHostTest, EachDriveKeepsItsCurrentDirectory) {
  ScratchDir other;
  other.makeDir("Pkt/In");
  host.mapDrive('E', other.path());
  dir.writeFile("Fido/Out/x.out", "x");

  EXPECT_EQ(host.currentDirectory(), "C:\\");
  ASSERT_TRUE(host.changeDirectory("C:\\FIDO"));
  ASSERT_TRUE(host.changeDirectory("out"));  // relative to C:\Fido
  EXPECT_EQ(host.currentDirectory(), "C:\\Fido\\Out");
  EXPECT_EQ(readAll("X.OUT"), "x");

  ASSERT_TRUE(host.changeDirectory("E:\\pkt\\in"));  // drive E, not the current drive
  EXPECT_EQ(host.currentDrive(), 'C');
  EXPECT_EQ(host.currentDirectory('e'), "E:\\Pkt\\In");
  EXPECT_EQ(host.hostPath("E:new.pkt"), other.path("Pkt/In/new.pkt"));
  EXPECT_EQ(host.hostPath("\\top.dat"), dir.path("top.dat"));

  ASSERT_TRUE(host.setCurrentDrive('E'));
  EXPECT_EQ(host.currentDrive(), 'E');
  EXPECT_EQ(host.hostPath("..\\x"), other.path("Pkt/x"));
  EXPECT_EQ(host.hostPath("\\top.dat"), other.path("top.dat"));
  EXPECT_EQ(host.currentDirectory('C'), "C:\\Fido\\Out");

  EXPECT_FALSE(host.changeDirectory("E:\\missing"));
  EXPECT_FALSE(host.changeDirectory("C:\\Fido\\Out\\x.out"));
  EXPECT_EQ(host.currentDirectory(), "E:\\Pkt\\In");
  EXPECT_FALSE(host.setCurrentDrive('1'));
  EXPECT_EQ(host.currentDrive(), 'E');
}

TEST_F(PlatformHostTest, DirectoryOutsideTheDriveRootIsShownAsHostPath) {
  ScratchDir outside;
  ASSERT_TRUE(host.changeDirectory(outside.path()));
  EXPECT_EQ(host.currentDirectory(), outside.path());
  EXPECT_EQ(host.hostPath("f.txt"), outside.path("f.txt"));
  // The text given back leads to the same place.
  ASSERT_TRUE(host.changeDirectory(host.currentDirectory()));
  EXPECT_EQ(host.hostPath("f.txt"), outside.path("f.txt"));
}

}  // namespace
}  // namespace ek
