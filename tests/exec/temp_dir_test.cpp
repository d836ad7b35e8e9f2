/*
 * Checks the choice of the directory for temporary files: TMP first, then TEMP, then the current
 * directory. The first usable one wins and comes back with a closing slash.
 */
#include "exec/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

TEST(FindTempDirectoryTest, FirstUsableOfTmpTempAndCurrent) {
  ScratchDir scratch;
  scratch.makeDir("tmp");
  scratch.makeDir("temp");
  scratch.makeDir("locked");
  scratch.makeDir("work");
  scratch.writeFile("afile", "x");
  ::chmod(scratch.path("locked").c_str(), 0555);
  FaultHost host;
  host.changeDirectory(scratch.path("work"));
  RunState run(host);

  struct Case {
    std::optional<std::string> tmp, temp;
    std::string expected;
  };
  // A candidate is passed over when it is missing, cannot be written to, or is a plain file. In
  // the plain file case TEMP is unset too, so the search falls through to the current directory.
  const std::vector<Case> cases = {
      {scratch.path("tmp"), scratch.path("temp"), scratch.path("tmp") + "/"},
      {scratch.path("missing"), scratch.path("temp"), scratch.path("temp") + "/"},
      {scratch.path("locked"), scratch.path("temp"), scratch.path("temp") + "/"},
      {scratch.path("afile"), std::nullopt, scratch.path("work") + "/"},
      {std::nullopt, std::nullopt, scratch.path("work") + "/"},
  };
  for (const Case& c : cases) {
    host.setEnv("TMP", c.tmp);
    host.setEnv("TEMP", c.temp);
    std::string directory;
    EXPECT_TRUE(FindTempDirectory(run.host, directory));
    EXPECT_EQ(directory, c.expected) << c.tmp.value_or("(unset)");
  }
  ::chmod(scratch.path("locked").c_str(), 0755);
}

}  // namespace
}  // namespace ek
