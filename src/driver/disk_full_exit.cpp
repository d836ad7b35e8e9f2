// The stop after a failed write of a message or packet.
#include "driver/exit_run.h"
#include "netmail/inbound_flag.h"
#include "run/area_records.h"

namespace ek {

void DiskFullExit(RunState& run) {
  // A write failing inside the save below comes back here: it ends at once.
  const bool first = run.closing != RunState::Closing::kDiskFull;
  run.closing = RunState::Closing::kDiskFull;
  run.host.print("\nError writing, is the disk full?\n");
  if (first && (run.opt.runMode & kModeToss)) SaveDupeArea(run);
  run.host.setCurrentDrive(run.opt.savedDrive);
  LowerInboundFlag(run);
  EndProcess(run.host, 3);
}

}  // namespace ek
