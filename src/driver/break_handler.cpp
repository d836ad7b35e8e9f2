// What a Ctrl-Break (SIGINT, SIGTERM) does once it reaches a safe point.
#include "driver/exit_run.h"
#include "run/run_state.h"
#include "dupes/dupe_database.h"

namespace ek {

void BreakHandler(RunState& run) {
  run.host.print("\n\nUser aborted program...\n\n");
  SaveDupeArea(run);
  ExitRun(run, 2);
}

}  // namespace ek
