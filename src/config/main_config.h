// Reading the main configuration file into Config.
#pragma once

namespace ek {

struct RunState;

// Reads the file named in RunOptions, opens the status log when it is named,
// and returns only when the end checks passed; fatal problems end the run
// through ExitRun with code 2.
void ReadMainConfig(RunState& run);

}  // namespace ek
