// Rename never replaces an existing file.
#include <gtest/gtest.h>

#include "platform/host_fixture.h"

namespace ek {
namespace {

TEST_F(PlatformHostTest, RenameOntoAnExistingFileIsRefused) {
  struct Case {
    const char* target;
    const char* onDisk;
  } cases[] = {
      {"C:\\out\\b.pkt", "out/b.pkt"},
      {"C:\\OUT\\B.PKT", "out/b.pkt"},  // differs only in case
      {"C:\\Out\\Sub", "out/Sub"},      // a directory
  };
  for (const auto& c : cases) {
    dir.writeFile("out/a.out", "A");
    dir.writeFile("out/b.pkt", "B");
    dir.makeDir("out/Sub");
    EXPECT_FALSE(host.rename("C:\\out\\a.out", c.target)) << c.target;
    EXPECT_EQ(dir.readFile("out/a.out"), "A") << c.target;
    EXPECT_EQ(dir.readFile("out/b.pkt"), "B") << c.target;
    EXPECT_TRUE(dir.exists(c.onDisk));
  }
  EXPECT_FALSE(host.rename("C:\\out\\a.out", "C:\\out\\a.out"));
  EXPECT_FALSE(host.rename("C:\\out\\missing", "C:\\out\\new"));
  EXPECT_EQ(dir.listNames("out"), (std::vector<std::string>{"Sub", "a.out", "b.pkt"}));
}

TEST_F(PlatformHostTest, RenameMovesAndRenames) {
  dir.writeFile("in/x.pkt", "X");
  dir.makeDir("Bad");
  ASSERT_TRUE(host.rename("C:\\IN\\X.PKT", "C:\\BAD\\X.BAD"));
  EXPECT_FALSE(dir.exists("in/x.pkt"));
  EXPECT_EQ(dir.readFile("Bad/X.BAD"), "X");
  // A change of letter case only is a rename of the same file.
  ASSERT_TRUE(host.rename("C:\\Bad\\X.BAD", "C:\\Bad\\x.bad"));
  EXPECT_EQ(dir.listNames("Bad"), std::vector<std::string>{"x.bad"});
  // Directories move too, and their contents stay reachable.
  ASSERT_TRUE(host.rename("C:\\BAD", "C:\\in\\Old"));
  EXPECT_EQ(readAll("C:\\IN\\OLD\\X.BAD"), "X");
  EXPECT_FALSE(host.exists("C:\\Bad\\x.bad"));
  // Into a missing directory: refused, source kept.
  EXPECT_FALSE(host.rename("C:\\in\\old\\x.bad", "C:\\nowhere\\x.bad"));
  EXPECT_TRUE(dir.exists("in/Old/x.bad"));
}

}  // namespace
}  // namespace ek
