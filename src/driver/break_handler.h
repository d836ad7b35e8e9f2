// What a Ctrl-Break (SIGINT, SIGTERM) does once it reaches a safe point.
#pragma once

#include "run/run_state.h"

namespace ek {

// "User aborted program...", the duplicate record saved, ExitRun with code 2.
[[noreturn]] void BreakHandler(RunState& run);

}  // namespace ek
