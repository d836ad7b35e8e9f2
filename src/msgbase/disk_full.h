// The common stop after a failed write of a message or packet.
#pragma once

namespace ek {

struct RunState;

// Prints "\nError writing, is the disk full?\n"; in a run that tosses, saves
// the current area's duplicate record (and so its high water mark) once: a
// failing write inside that save comes back here and skips it. Restores the
// start drive, removes the inbound flag file and ends the process with exit
// code 3. No run report is written.
[[noreturn]] void DiskFullExit(RunState& run);

}  // namespace ek
