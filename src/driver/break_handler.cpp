// What a Ctrl-Break (SIGINT, SIGTERM) does once it reaches a safe point.
#include "driver/break_handler.h"

#include "run/area_records.h"
#include "run/run_end.h"

namespace ek {

void BreakHandler(RunState& run) {
  run.host.print("\n\nUser aborted program...\n\n");
  SaveDupeArea(run);
  ExitRun(run, 2);
}

}  // namespace ek
