// Current drive and per-drive current directories.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>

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
