#include "msgbase/disk_full.h"

#include "driver/exit_run.h"
#include "run/run_state.h"
#include "dupes/dupe_database.h"
#include "netmail/inbound_flag.h"

namespace ek {

void DiskFullExit(RunState& run) {
  run.host.print("\nError writing, is the disk full?\n");
  if (run.opt.runMode & kModeToss) {
    // Taking TOSS out of the job marks the save as under way, so a write
    // failing inside it ends here without saving again.
    run.opt.runMode &= ~kModeToss;
    SaveDupeArea(run);
  }
  run.host.setCurrentDrive(run.opt.savedDrive);
  LowerInboundFlag(run);
  EndProcess(run.host, 3);
}

}  // namespace ek
