// The run report in the status log: the BEGIN record, the area report
// (counter lines and one line per area that had mail) and the END record.
#pragma once

#include "run/run_state.h"

namespace ek {

void ReportBegin(RunState& run);
void ReportAreas(RunState& run);
void ReportEnd(RunState& run);

// Whole seconds since the run started (0 if the clock went back).
unsigned long RunSeconds(RunState& run);

}  // namespace ek
