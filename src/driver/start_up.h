// The first step of every run.
#pragma once

#include "run/run_state.h"

namespace ek {

// Before anything is read: break handling, start time, configuration
// defaults and file name, report time, version text and banner.
void StartUp(RunState& run);

}  // namespace ek
