/*
 * Checks the cutting of a path into drive, directory, name and extension. The directory keeps its
 * separators and the extension its dot, so the four parts joined give the path again.
 */
#include "base/path_parts.h"

#include <gtest/gtest.h>

namespace ek {
namespace {

// Only the last dot starts the extension: "x.tar.gz" gives "x.tar" and ".gz".
TEST(SplitPath, TakesDriveDirectoryNameAndExtensionApart) {
  struct Case {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
  } cases[] = {
      {"c:\\out\\a.zip", "c:", "\\out\\", "a", ".zip"},
      {"C:x.tar.gz", "C:", "", "x.tar", ".gz"},
      {"/srv/node/in/file", "", "/srv/node/in/", "file", ""},
      {"..\\up.txt", "", "..\\", "up", ".txt"},
      {"*.*", "", "", "*", ".*"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.drive, c.drive) << c.path;
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
}

}  // namespace
}  // namespace ek
