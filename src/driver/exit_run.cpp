// Placeholder until the run report lands.
#include "driver/exit_run.h"

#include "driver/run_state.h"

namespace ek {

void ReportBegin(RunState&) {}
void ReportAreas(RunState&) {}
void ReportEnd(RunState&) {}
void ExitRun(RunState& run, int code) { run.host.exitProcess(code); }
void BreakHandler(RunState& run) { ExitRun(run, 2); }
void CheckBreak(RunState& run) {
  if (run.host.takeBreak()) BreakHandler(run);
}

}  // namespace ek
