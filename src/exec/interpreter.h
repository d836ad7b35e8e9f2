// Locating the command interpreter through which commands are run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ek {

class Host;
struct CommandRunnerState;

// Longest option text taken from COMSPEC (before its trailing blank).
constexpr size_t kMaxInterpreterOptions = 79;

// Fills runner's interpreter path and options while the path is empty:
// COMSPEC when it names a program (the text after its path becomes the
// options), otherwise /bin/sh. The path stays empty when neither is found.
void FindInterpreter(Host& host, CommandRunnerState& runner);

// The argument vector that has the located interpreter run one command
// text: its path, its option words, "-c" and the text as one argument.
std::vector<std::string> InterpreterArguments(const CommandRunnerState& runner, std::string command);

// Runs a command text through the interpreter (found first when needed) and
// waits for it: the exit code, or -1 when no interpreter could be started.
int RunThroughInterpreter(Host& host, CommandRunnerState& runner, std::string_view command);

}  // namespace ek
