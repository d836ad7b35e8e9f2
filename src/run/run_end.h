// The ways a run ends before its last step. Any code above this layer may
// ask for them; the driver carries out the closing steps (dupe record, high
// water mark, open packets, flag file, END record, exit code), so the order
// of those steps lives in one place. Declared here, defined by the driver.
#pragma once

#include "run/run_state.h"

namespace ek {

// Chooses the exit code (0 becomes what the totals call for), writes the END
// record, saves and closes everything and ends the process. A fatal error
// ends through here with code 2.
[[noreturn]] void ExitRun(RunState& run, int code);

// The stop after a failed write of a message or packet: prints
// "\nError writing, is the disk full?\n"; in a run that tosses, saves the
// current area's duplicate record (and so its high water mark) once,
// without the key of a message whose handling the stop cut short -- a
// write failing inside that save comes back here and skips it. Restores the
// start drive, removes the inbound flag file and ends the process with exit
// code 3. No run report is written.
[[noreturn]] void DiskFullExit(RunState& run);

// Safe point: when a break (SIGINT, SIGTERM) is pending, prints "User
// aborted program...", saves the duplicate record and ends through ExitRun
// with code 2. Does nothing once the closing steps have begun.
void CheckBreak(RunState& run);

}  // namespace ek
