/*
 * Checks how a command line becomes the words of an argument list, split at blanks and cut off at
 * a limit, and how the program's own word is formed.
 */
#include "exec/program_arguments.h"

#include <gtest/gtest.h>

#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

using Words = std::vector<std::string>;

TEST(ProgramArguments, CommandWordsAreSplitAtBlanksUpToTheLimit) {
  EXPECT_EQ(CommandWords("  -j   -q ", 16), (Words{"-j", "-q"}));
  EXPECT_EQ(CommandWords("a b c d", 3), (Words{"a", "b", "c"}));
  EXPECT_EQ(CommandWords("", 16), Words{});
  EXPECT_EQ(CommandWords("x\ty z", 16), (Words{"x\ty", "z"}));  // only blanks separate
}

// A bare name passes unchanged; one with a drive and directory takes on the real case of the
// directory on disk, here Tools for TOOLS.
TEST(ProgramArguments, ProgramWithADirectoryIsItsHostPath) {
  ScratchDir dir;
  dir.makeDir("Tools");
  FaultHost host;
  host.mapDrive('C', dir.path());
  EXPECT_EQ(ProgramArgument(host, "zip"), "zip");
  EXPECT_EQ(ProgramArgument(host, "C:\\TOOLS\\zip"), dir.path("Tools/zip"));
}

}  // namespace
}  // namespace ek
