// The external command runner: runs a program through the command
// interpreter and returns its exit code or why it could not be run.
#pragma once

#include <cstdint>
#include <string_view>

#include "exec/result_codes.h"

namespace ek {

class Host;
struct CommandRunnerState;

// Locates `program` (LocateProgram), then starts the interpreter with its
// options, "-c" and one command text: the program's host path quoted for
// the shell, one blank and `tail`. `tail` is shell text: whoever puts an
// outside name into it quotes it first (QuoteForShell).
//
// `method` is the `swap` word and `neededParagraphs` the memory the child
// needs. Swapping the system out of memory has no host counterpart: both are
// accepted and the child runs directly, with the system's own environment.
//
// Returns 0-255, the exit code of the child (through the interpreter), or a
// failure code above 255 (result_codes.h).
uint16_t RunCommand(Host& host, CommandRunnerState& runner, std::string_view program,
                    std::string_view tail, uint16_t method, uint16_t neededParagraphs);

}  // namespace ek
