// Loading the configuration files and the duplicate database at the start
// of a run.
#pragma once

#include "run/run_state.h"

namespace ek {

// Reads the main configuration file (ending the run with code 2 when it
// cannot go on) and finds the next message numbers of the netmail and the
// first bad-message directory.
void LoadMainConfig(RunState& run);

// Reads the areas file into the area table, ending the run with code 2 when
// it cannot go on.
void LoadAreasFile(RunState& run);

// Opens the duplicate database, ending the run with code 2 when it cannot be
// used and with code 3 when its fresh header cannot be written.
void LoadDupeDatabase(RunState& run);

}  // namespace ek
