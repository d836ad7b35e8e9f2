/*
 * Runs real commands through the shell and checks the exit code, the argument list of the spawned
 * process and what the program received. RunCommand locates the program first, quotes its path,
 * appends the tail and hands the line to the interpreter with -c. If locating fails it returns a
 * code of its own and spawns nothing.
 */
#include "exec/run_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "run/run_state.h"
#include "exec/locate.h"
#include "exec/shell_quote.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

class RunCommandTest : public ::testing::Test {
 protected:
  RunCommandTest() : run(host) {
    // The script writes each argument followed by a bar, so word boundaries can be read back, and
    // its exit code 3 tells its own result from a shell error.
    scratch.writeFile("bin/report", "#!/bin/sh\nprintf '%s|' \"$@\" > args.out\nexit 3\n");
    ::chmod(scratch.path("bin/report").c_str(), 0755);
    scratch.makeDir("work");
    host.changeDirectory(scratch.path("work"));
    // The system directories are needed so that touch can be found; otherwise the quoting test
    // would pass even if a text were run as a command.
    host.setEnv("PATH", scratch.path("bin") + ":/usr/bin:/bin");
    host.setEnv("COMSPEC", std::nullopt);
  }
  ScratchDir scratch;
  FaultHost host;
  RunState run;
};

TEST_F(RunCommandTest, RunsTheProgramThroughTheShellInTheCurrentDirectory) {
  // Both method values must give the same outcome.
  for (uint16_t method : {uint16_t{0}, uint16_t{0x207}}) {
    EXPECT_EQ(RunCommand(run.host, run.runner, "report", "one 'two words' $((1+1))", method, 0xFFFF), 3);
    EXPECT_EQ(scratch.readFile("work/args.out"), "one|two words|2|");
  }
  ASSERT_FALSE(host.spawned().empty());
  // Only the program path is quoted. The tail goes in as it is, so the shell splits it and turns
  // $((1+1)) into 2.
  EXPECT_EQ(host.spawned().back(),
            (std::vector<std::string>{"/bin/sh", "-c",
                                      "'" + scratch.path("bin/report") + "' one 'two words' $((1+1))"}));
}

TEST_F(RunCommandTest, InterpreterOptionsGoBeforeDashC) {
  host.setEnv("COMSPEC", "/bin/sh -e");
  // Result 1 comes from false; without -e the shell would go on and return 4. The blank that parts
  // program and tail stays even when the program is empty.
  EXPECT_EQ(RunCommand(run.host, run.runner, "", "false; exit 4", 0x207, 0xFFFF), 1);  // -e stops at false
  EXPECT_EQ(host.spawned().back(),
            (std::vector<std::string>{"/bin/sh", "-e", "-c", " false; exit 4"}));
}

TEST_F(RunCommandTest, EmptyProgramRunsTheTailAlone) {
  EXPECT_EQ(RunCommand(run.host, run.runner, "", "exit 5", 0x207, 0xFFFF), 5);
}

TEST_F(RunCommandTest, FailureCodes) {
  struct Case {
    std::string program;
    uint16_t result;
  };
  // A name ending in a slash has no file part and gives the wildcard code, while "work" alone is a
  // directory and counts as not found.
  const std::vector<Case> cases = {
      {"nosuch", kRunNotFound},
      {"work", kRunNotFound},
      {"../work/", kRunWildcard},
      {"*.exe", kRunWildcard},
      {"nodir/report", kRunPathNotFound},
      {"1:report", kRunBadDrive},
      {"E:report", kRunNoCurrentDir},
      {std::string(kMaxDirectoryPart + 1, 'a') + "/report", kRunPathTooLong},
  };
  host.mapDrive('E', scratch.path("nowhere"));
  for (const Case& c : cases) {
    EXPECT_EQ(RunCommand(run.host, run.runner, c.program, "", 0x207, 0xFFFF), c.result) << c.program;
  }
  EXPECT_TRUE(host.spawned().empty());
}

TEST_F(RunCommandTest, InterpreterThatCannotStart) {
  // The program itself is found, so the failure comes from starting the shell.
  host.onSpawn([](const std::vector<std::string>&) { return ChildResult{-1, ENOENT}; });
  EXPECT_EQ(RunCommand(run.host, run.runner, "report", "", 0x207, 0xFFFF), kRunNoInterpreter);
}

TEST_F(RunCommandTest, QuotedTextReachesTheProgramAsOneWord) {
  const std::vector<std::string> texts = {
      "plain", "a b", "it's", "'", "x;touch pwned", "$(touch pwned)", "`touch pwned`",
      "\"dq\"", "back\\slash", "new\nline", "*", "",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(RunCommand(run.host, run.runner, "report", QuoteForShell(text), 0x207, 0xFFFF), 3) << text;
    EXPECT_EQ(scratch.readFile("work/args.out"), text + "|") << text;
  }
  // The programs run in work, so an executed touch would have left its file there.
  EXPECT_FALSE(scratch.exists("work/pwned"));
}

}  // namespace
}  // namespace ek
