// One run at a time on a node. Every run that reads the main configuration
// holds an exclusive lock on that file until it ends, so a run started while
// another works on the same node (cron and a mailer's script at once) waits
// for it, instead of sharing the duplicate file with it and taking its live
// progress records (EKTOSS.JNL, EKOUT.JNL, EKPACK.JNL) for those of a run
// that was cut off.
#pragma once

#include "run/run_state.h"

namespace ek {

// Takes the lock, waiting while another run holds it (a break ends the wait
// as it ends a run). A configuration file that cannot be opened is left to
// its reader to report; one that is no ordinary file (a FIFO) or cannot be
// locked is read without a lock.
void LockNode(RunState& run);

}  // namespace ek
