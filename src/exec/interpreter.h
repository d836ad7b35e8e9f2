// Locating the command interpreter through which commands are run.
#pragma once

#include <cstddef>

namespace ek {

class Host;
struct CommandRunnerState;

// Longest option text taken from COMSPEC (before its trailing blank).
constexpr size_t kMaxInterpreterOptions = 79;

// Fills runner's interpreter path and options while the path is empty:
// COMSPEC when it names a program (the text after its path becomes the
// options), otherwise /bin/sh. The path stays empty when neither is found.
void FindInterpreter(Host& host, CommandRunnerState& runner);

}  // namespace ek
