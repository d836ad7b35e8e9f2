// The spine of every run: start-up, command line, loading, the jobs in their
// fixed order, and the end through ExitRun.
#pragma once

#include <string>
#include <vector>

namespace ek {

struct RunState;

// Runs the program for the arguments (without the program name) and ends
// the process.
[[noreturn]] void RunProgram(RunState& run, const std::vector<std::string>& args);

}  // namespace ek
