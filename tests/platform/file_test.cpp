// Open modes and file operations.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/format.h"
#include "platform/host_fixture.h"

namespace ek {
namespace {

// Files from outside are opened only when they are ordinary files named
// directly: never through a link, never a FIFO (which would block) or a
// directory; for writing never a file with a second hard link.
TEST_F(PlatformHostTest, PlainModesRefuseLinksFifosAndSharedFiles) {
  ScratchDir outside;
  outside.writeFile("target.dat", "outside");
  dir.writeFile("plain.pkt", "plain");
  ASSERT_EQ(::symlink(outside.path("target.dat").c_str(), dir.path("link.pkt").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.path("fifo.pkt").c_str(), 0600), 0);
  ASSERT_EQ(::link(outside.path("target.dat").c_str(), dir.path("hard.pkt").c_str()), 0);
  dir.makeDir("dir.pkt");
  struct Case {
    const char* name;
    bool read;
    bool readWrite;
  };
  for (const Case& c : {Case{"plain.pkt", true, true}, Case{"link.pkt", false, false},
                        Case{"fifo.pkt", false, false}, Case{"dir.pkt", false, false},
                        Case{"hard.pkt", true, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host.open(std::string("C:\\") + c.name, OpenMode::ReadPlain) != nullptr, c.read);
    EXPECT_EQ(host.open(std::string("C:\\") + c.name, OpenMode::ReadWritePlain) != nullptr, c.readWrite);
  }
  // A plain open reads and writes as usual.
  auto f = host.open("C:\\plain.pkt", OpenMode::ReadWritePlain);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->seek(0, Whence::End));
  ASSERT_TRUE(f->writeAll("+"));
  f.reset();
  EXPECT_EQ(dir.readFile("plain.pkt"), "plain+");
  EXPECT_EQ(outside.readFile("target.dat"), "outside");

  // Listings mark links, and show other kinds only when asked.
  auto kinds = [&](uint8_t mask) {
    std::string out;
    for (const DirEntry& e : host.list("C:\\*.PKT", mask)) out += e.name + Format(":%02x ", e.attributes & 0xD0);
    return out;
  };
  EXPECT_EQ(kinds(0), "hard.pkt:00 link.pkt:40 plain.pkt:00 ");
  EXPECT_EQ(kinds(kAttrDirectory | kAttrSpecial), "dir.pkt:10 fifo.pkt:80 hard.pkt:00 link.pkt:40 plain.pkt:00 ");
}

TEST_F(PlatformHostTest, OpenModes) {
  EXPECT_FALSE(host.open("C:\\none.dat", OpenMode::Read));
  EXPECT_FALSE(host.open("C:\\none.dat", OpenMode::ReadWrite));
  EXPECT_FALSE(host.open("C:\\nodir\\x.dat", OpenMode::Create));

  ASSERT_TRUE(writeNew("C:\\f.dat", "first", OpenMode::CreateNew));
  EXPECT_FALSE(host.open("C:\\F.DAT", OpenMode::CreateNew));
  EXPECT_EQ(dir.readFile("f.dat"), "first");

  // Append writes at the end even after a seek.
  {
    auto f = host.open("C:\\f.dat", OpenMode::Append);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->seek(0));
    ASSERT_TRUE(f->writeAll("+more"));
  }
  EXPECT_EQ(dir.readFile("f.dat"), "first+more");
  ASSERT_TRUE(writeNew("C:\\g.dat", "g", OpenMode::Append));
  EXPECT_EQ(dir.readFile("g.dat"), "g");

  ASSERT_TRUE(writeNew("C:\\f.dat", "new", OpenMode::Create));
  EXPECT_EQ(dir.readFile("f.dat"), "new");

  // A directory is not a file, in any mode.
  dir.makeDir("d");
  for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite, OpenMode::Create, OpenMode::CreateNew,
                        OpenMode::Append})
    EXPECT_FALSE(host.open("C:\\D", mode)) << static_cast<int>(mode);
  EXPECT_TRUE(host.isDirectory("C:\\d"));
}

TEST_F(PlatformHostTest, FileSeekTellSizeTruncateAndBytesAsGiven) {
  auto f = host.open("C:\\t.msg", OpenMode::Create);
  ASSERT_TRUE(f);
  const std::string bytes("line\r\nline\n\x1a\0end", 16);
  ASSERT_TRUE(f->writeAll(bytes));
  EXPECT_EQ(f->tell(), 16);
  EXPECT_EQ(f->size(), 16);
  ASSERT_TRUE(f->seek(-3, Whence::End));
  char buf[8] = {};
  EXPECT_EQ(f->read(buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "end");
  EXPECT_EQ(f->read(buf, sizeof buf), 0);
  ASSERT_TRUE(f->seek(2));
  ASSERT_TRUE(f->seek(2, Whence::Current));
  EXPECT_EQ(f->tell(), 4);
  // A positioned write leaves the position where it was.
  ASSERT_TRUE(f->writeAt(0, "LI"));
  EXPECT_EQ(f->tell(), 4);
  ASSERT_TRUE(f->truncate(6));
  EXPECT_EQ(f->size(), 6);
  EXPECT_TRUE(f->flush());
  EXPECT_TRUE(f->close());
  EXPECT_EQ(dir.readFile("t.msg"), "LIne\r\n");
  EXPECT_EQ(f->read(buf, 1), -1);
}

// A file-size limit stands in for a full disk: the write comes back short and
// the process goes on. Exits 0 when it did.
[[noreturn]] void WriteUnderSizeLimit(Host& host) {
  struct rlimit lim {};
  lim.rlim_cur = lim.rlim_max = 100;
  ::setrlimit(RLIMIT_FSIZE, &lim);
  auto f = host.open("C:\\full.pkt", OpenMode::Create);
  std::string data(150, 'x');
  long first = f ? f->write(data.data(), data.size()) : -2;
  long second = f ? f->write(data.data(), data.size()) : -2;
  bool positioned = f && f->writeAt(50, data);
  bool closed = f && f->close();
  ::_exit(first == 100 && second == 0 && !positioned && !closed ? 0 : 1);
}

TEST_F(PlatformHostTest, WriteBeyondFileSizeLimitIsShort) {
  EXPECT_EXIT(WriteUnderSizeLimit(host), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir.readFile("full.pkt").size(), 100u);
}

// A lock is held by one open of a file at a time, also within one process,
// until that open is closed; an ordinary-file open refuses a FIFO instead of
// waiting for a writer.
TEST_F(PlatformHostTest, LockIsHeldByOneOpenUntilItCloses) {
  dir.writeFile("Node.Cfg", "address 2:250/10\n");
  auto first = host.open("C:\\NODE.CFG", OpenMode::ReadOrdinary);
  auto second = host.open("C:\\node.cfg", OpenMode::ReadOrdinary);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->tryLock(), LockResult::kLocked);
  EXPECT_EQ(second->tryLock(), LockResult::kBusy);
  EXPECT_EQ(first->tryLock(), LockResult::kLocked);  // asking again keeps it
  first.reset();
  EXPECT_EQ(second->tryLock(), LockResult::kLocked);

  ASSERT_EQ(::mkfifo(dir.path("Fifo.Cfg").c_str(), 0600), 0);
  EXPECT_EQ(host.open("C:\\Fifo.Cfg", OpenMode::ReadOrdinary), nullptr);
  ASSERT_EQ(::symlink(dir.path("Node.Cfg").c_str(), dir.path("Link.Cfg").c_str()), 0);
  EXPECT_NE(host.open("C:\\Link.Cfg", OpenMode::ReadOrdinary), nullptr);
}

TEST_F(PlatformHostTest, RemoveFilesAndEmptyDirectories) {
  dir.writeFile("Bad/x.pkt", "x");
  EXPECT_FALSE(host.remove("C:\\BAD"));  // not empty
  EXPECT_TRUE(host.remove("C:\\BAD\\X.PKT"));
  EXPECT_FALSE(host.remove("C:\\BAD\\X.PKT"));
  EXPECT_NE(host.lastErrorText(), "");
  EXPECT_TRUE(host.remove("C:\\bad"));
  EXPECT_FALSE(host.remove("C:\\"));
  EXPECT_TRUE(dir.listNames().empty());
}

// A tree goes with everything in it; links in it are removed, never
// followed, and a link to a directory is no tree to remove.
TEST_F(PlatformHostTest, RemoveTreeNeverFollowsLinks) {
  ScratchDir outside;
  outside.writeFile("keep/file", "kept");
  dir.writeFile("Unpack/OUT/sub/deep.pkt", "x");
  dir.writeFile("Unpack/STATE", "y");
  ASSERT_EQ(::symlink(outside.path("keep").c_str(), dir.path("Unpack/OUT/dirlink").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path("keep/file").c_str(), dir.path("Unpack/OUT/filelink").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path("keep").c_str(), dir.path("Link").c_str()), 0);
  EXPECT_FALSE(host.removeTree("C:\\LINK"));
  EXPECT_FALSE(host.removeTree("C:\\"));
  EXPECT_TRUE(host.removeTree("C:\\unpack"));
  EXPECT_FALSE(host.exists("C:\\Unpack"));
  EXPECT_EQ(dir.listNames(), std::vector<std::string>{"Link"});
  EXPECT_EQ(outside.readFile("keep/file"), "kept");
}

}  // namespace
}  // namespace ek
