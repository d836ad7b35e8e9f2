// Open modes and file operations.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/host_fixture.h"

namespace ek {
namespace {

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
  ASSERT_TRUE(f->truncate(6));
  EXPECT_EQ(f->size(), 6);
  EXPECT_TRUE(f->flush());
  EXPECT_TRUE(f->close());
  EXPECT_EQ(dir.readFile("t.msg"), "line\r\n");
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
  bool closed = f && f->close();
  ::_exit(first == 100 && second == 0 && !closed ? 0 : 1);
}

TEST_F(PlatformHostTest, WriteBeyondFileSizeLimitIsShort) {
  EXPECT_EXIT(WriteUnderSizeLimit(host), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir.readFile("full.pkt").size(), 100u);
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

}  // namespace
}  // namespace ek
