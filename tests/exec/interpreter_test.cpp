/*
 * Checks how the command interpreter is chosen: its path and options come from COMSPEC, with
 * /bin/sh as the fallback. FindInterpreter stores the result in the runner and leaves a path that
 * is already there alone, so the order of calls matters.
 */
#include "exec/interpreter.h"

#include <gtest/gtest.h>

#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

class InterpreterTest : public ::testing::Test {
 protected:
  InterpreterTest() : run(host) {
    scratch.writeFile("bin/mysh", "#!/bin/sh\n");
    host.changeDirectory(scratch.path());
    // With the scratch bin alone on PATH, the bare name mysh can be found nowhere else.
    host.setEnv("PATH", scratch.path("bin"));
  }
  ScratchDir scratch;
  FaultHost host;
  RunState run;
};

TEST_F(InterpreterTest, ComspecPathAndOptions) {
  struct Case {
    std::optional<std::string> comspec;
    std::string path;
    std::string options;
  };
  const std::string mysh = scratch.path("bin/mysh");
  // Options that are not empty get one blank appended. The limit applies before that blank, so 100
  // letters end as kMaxInterpreterOptions letters and a blank.
  const std::vector<Case> cases = {
      {mysh + " -e", mysh, "-e "},
      {"  " + mysh + "\t -e  -x", mysh, "-e  -x "},
      {mysh + ";after", mysh, ";after "},
      {mysh, mysh, ""},
      {"mysh -u", mysh, "-u "},  // a bare name is found along PATH
      {mysh + " " + std::string(100, 'o'), mysh, std::string(kMaxInterpreterOptions, 'o') + " "},
      {std::nullopt, "/bin/sh", ""},
      {scratch.path("missing") + " -e", "/bin/sh", ""},  // options go with the failed path
      {"", "/bin/sh", ""},
  };
  for (const Case& c : cases) {
    host.setEnv("COMSPEC", c.comspec);
    // Without this reset the path found in the first case would answer all the later ones.
    run.runner = {};
    FindInterpreter(run.host, run.runner);
    EXPECT_EQ(run.runner.interpreterPath, c.path) << c.comspec.value_or("(unset)");
    EXPECT_EQ(run.runner.interpreterOptions, c.options) << c.comspec.value_or("(unset)");
  }
}

TEST_F(InterpreterTest, FoundOnce) {
  host.setEnv("COMSPEC", scratch.path("bin/mysh"));
  FindInterpreter(run.host, run.runner);
  host.setEnv("COMSPEC", std::nullopt);
  FindInterpreter(run.host, run.runner);
  EXPECT_EQ(run.runner.interpreterPath, scratch.path("bin/mysh"));
}

}  // namespace
}  // namespace ek
