// The run report and the one exit routine of the system.
#pragma once

namespace ek {

struct RunState;

void ReportBegin(RunState& run);
void ReportAreas(RunState& run);
void ReportEnd(RunState& run);

// Chooses the exit code (0 becomes what the totals call for), writes the END
// record, saves and closes everything and ends the process.
[[noreturn]] void ExitRun(RunState& run, int code);

// Ctrl-Break (SIGINT, SIGTERM): "User aborted program...", dupes saved, code 2.
[[noreturn]] void BreakHandler(RunState& run);

// Safe point: runs the break handler when a break is pending.
void CheckBreak(RunState& run);

}  // namespace ek
